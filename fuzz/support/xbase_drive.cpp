#include "support/xbase_drive.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/c4/c4dll.h"
#include "platform/c4/cdx_reader.h"
#include "support/scratch_dir.h"

namespace fuzz_support {

namespace {

// The patient table's layout with a number, a flag and a date tag
// added, so that every field type and tag kind the layer writes is read.
const FIELD4INFO kFields[] = {
    {"NUMERO", 'C', 8, 0, 0},  {"NOM", 'C', 40, 0, 0},   {"PRENOM", 'C', 30, 0, 0},
    {"DATE", 'D', 8, 0, 0},    {"INFO", 'M', 10, 0, 0},  {"PHOTO", 'C', 1, 0, 0},
    {"EXTNUM", 'C', 16, 0, 0}, {"SOLDE", 'N', 9, 2, 0},  {"ACTIF", 'L', 1, 0, 0},
    {nullptr, 0, 0, 0, 0},
};

const TAG4INFO kTags[] = {
    {"CRITERE_NOM", "UPPER(NOM+PRENOM)", ".NOT. DELETED()", 0, 0},
    {"CRITERE_NUMERO", "NUMERO", ".NOT. DELETED() .AND. SUBSTR(NUMERO,2,1)<'A'", r4unique, 0},
    {"CRITERE_EXTNUM", "EXTNUM", ".NOT. DELETED()", r4unique, 0},
    {"PAR_DATE", "DTOS(DATE)", "", 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

struct RowValues {
  const char* numero;
  const char* nom;
  const char* date;
  const char* info;
};

const RowValues kRows[] = {
    {"M0000001", "MARTIN", "19700102", "first visit\r\nx-ray"},
    {"M0000002", "Dupont", "20011231", ""},
    {"A0000003", "\xC9LODIE", "        ", "a memo longer than one block of the memo file, "
                                           "so that it takes two blocks when written whole"},
};

class Code {
 public:
  Code() {
    code4initLow(&code_, nullptr, kC4VersionId, sizeof(CODE4), 0);
    code_.errOff = 1;
    code_.lockWait = 0;
  }
  ~Code() { code4initUndo(&code_); }
  CODE4* get() { return &code_; }

 private:
  CODE4 code_{};
};

FIELD4* FieldNamed(DATA4* data, const char* name) {
  for (int j = 1; j <= d4numFields(data); ++j) {
    FIELD4* field = d4fieldJ(data, j);
    if (std::string(name) == f4name(field)) return field;
  }
  return nullptr;
}

void Assign(DATA4* data, const char* name, const std::string& value) {
  FIELD4* field = FieldNamed(data, name);
  if (field != nullptr) f4memoAssignN(field, value.data(), static_cast<unsigned>(value.size()));
}

void MakeTable(const std::string& path) {
  Code code;
  DATA4* data = d4create(code.get(), path.c_str(), kFields, kTags);
  if (data == nullptr) {
    std::fprintf(stderr, "cannot create %s: %s\n", path.c_str(), error4text(code.get()));
    std::abort();
  }
  for (const RowValues& row : kRows) {
    d4appendStart(data, 0);
    d4blank(data);
    Assign(data, "NUMERO", row.numero);
    Assign(data, "EXTNUM", row.numero);
    Assign(data, "NOM", row.nom);
    Assign(data, "PRENOM", "JEAN");
    Assign(data, "DATE", row.date);
    Assign(data, "INFO", row.info);
    Assign(data, "SOLDE", "  -12.50");
    Assign(data, "ACTIF", "T");
    d4append(data);
  }
  d4goLow2(data, 2, 1, 1);
  d4delete(data);
  if (d4close(data) != 0) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error4text(code.get()));
    std::abort();
  }
}

struct ValidFiles {
  std::string dbf, fpt, cdx;
};

const ValidFiles& Valid() {
  static const ValidFiles* files = [] {
    const std::string path = ScratchDir() + "/MADE.DBF";
    MakeTable(path);
    auto* made = new ValidFiles{ReadWholeFile(path), ReadWholeFile(ScratchDir() + "/MADE.FPT"),
                                ReadWholeFile(ScratchDir() + "/MADE.CDX")};
    for (const char* ext : {".DBF", ".FPT", ".CDX"}) {
      std::remove((ScratchDir() + "/MADE" + ext).c_str());
    }
    return made;
  }();
  return *files;
}

volatile size_t sink;

void ReadField(FIELD4* field) {
  sink = sink + f4len(field) + static_cast<size_t>(f4type(field)) + f4decimals(field);
  const char* ptr = f4ptr(field);
  for (unsigned long i = 0; i < f4len(field); ++i) sink = sink + static_cast<unsigned char>(ptr[i]);
  switch (f4type(field)) {
    case 'M': {
      const char* memo = f4memoPtr(field);
      unsigned long length = f4memoLen(field);
      if (memo != nullptr && length > 0) sink = sink + static_cast<unsigned char>(memo[length - 1]);
      const char* text = f4memoStr(field);
      if (text != nullptr) sink = sink + std::string(text).size();
      break;
    }
    case 'T': sink = sink + std::string(f4dateTime(field)).size(); break;
    case 'Y': sink = sink + std::string(f4currency(field, 4)).size(); break;
    default: sink = sink + static_cast<size_t>(f4long(field)); break;
  }
}

void ReadRow(DATA4* data) {
  sink = sink + static_cast<size_t>(d4deleted(data) + d4recNoLow(data));
  for (int j = 1; j <= d4numFields(data); ++j) ReadField(d4fieldJ(data, j));
}

// Bounded so that a damaged file cannot turn a walk into a hang.
void Walk(DATA4* data, TAG4* tag) {
  d4tagSelect(data, tag);
  const long limit = d4recCountDo2(data) + 2;
  long steps = 0;
  for (int rc = d4top(data); rc == r4success && steps < limit; rc = d4skip(data, 1), ++steps) {
    ReadRow(data);
  }
  steps = 0;
  for (int rc = d4positionSet(data, 1.0); rc == r4success && steps < limit;
       rc = d4skip(data, -1), ++steps) {
    ReadRow(data);
  }
}

void Drive(const std::string& path) {
  Code code;
  DATA4* data = d4open(code.get(), path.c_str());
  if (data == nullptr) return;
  d4index(data, nullptr);
  Walk(data, nullptr);
  for (TAG4* tag = d4tagNext(data, nullptr); tag != nullptr; tag = d4tagNext(data, tag)) {
    Walk(data, tag);
  }
  TAG4* by_name = d4tag(data, "CRITERE_NOM");
  if (by_name != nullptr) {
    d4tagSelect(data, by_name);
    if (d4seek(data, "MARTIN") >= 0) ReadRow(data);
    d4seekNext(data, "MARTIN");
  }
  if (d4top(data) == r4success) {
    Assign(data, "NOM", "CHANGED");
    Assign(data, "INFO", std::string(200, 'm'));
    d4flush(data);
  }
  if (d4appendStart(data, 0) == r4success) {
    d4blank(data);
    Assign(data, "NUMERO", "Z0000009");
    Assign(data, "EXTNUM", "Z0000009");
    Assign(data, "INFO", "added");
    d4append(data);
  }
  d4close(data);
}

// The index's own B-trees, which the open does not read: the keys of each
// tag as stored.
void ReadIndexKeys(const std::string& bytes) {
  std::vector<c4::CdxTagInfo> tags;
  c4::Error err;
  if (!c4::ReadCdxTags(bytes, "TABLE.CDX", &tags, &err)) return;
  for (const c4::CdxTagInfo& tag : tags) {
    std::vector<std::pair<std::string, uint32_t>> keys;
    c4::ReadCdxKeys(bytes, "TABLE.CDX", tag, &keys, &err);
    sink = sink + keys.size();
  }
}

}  // namespace

void WriteValidTable(const char* folder) {
  MakeTable(std::string(folder) + "/TABLE.DBF");
}

void DriveTableWith(XbaseFile which, const uint8_t* bytes, size_t size) {
  const ValidFiles& valid = Valid();
  const std::string fuzzed(reinterpret_cast<const char*>(bytes), size);
  const std::string& dbf = which == XbaseFile::kDbf ? fuzzed : valid.dbf;
  const std::string& fpt = which == XbaseFile::kFpt ? fuzzed : valid.fpt;
  const std::string& cdx = which == XbaseFile::kCdx ? fuzzed : valid.cdx;
  const std::string path = WriteScratchFile("TABLE.DBF", dbf.data(), dbf.size());
  WriteScratchFile("TABLE.FPT", fpt.data(), fpt.size());
  WriteScratchFile("TABLE.CDX", cdx.data(), cdx.size());
  if (which == XbaseFile::kCdx) ReadIndexKeys(cdx);
  Drive(path);
}

}  // namespace fuzz_support
