// The patient-table tool's command line: the words, the base64 arguments
// and the checks, then the command itself on a fresh copy of a small
// patient table. Arguments are the input's NUL-separated parts, as a real
// command line cannot hold a NUL.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "platform/c4/c4dll.h"
#include "support/scratch_dir.h"
#include "tabulix/patient_layout.h"
#include "tabulix/tabulix_main.h"

namespace {

constexpr size_t kMaxArguments = 24;

struct TableFiles {
  std::string dbf, fpt, cdx;
};

std::string TableFolder() { return fuzz_support::ScratchDir() + "/table"; }

void Fill(DATA4* data, const char* name, const char* value) {
  for (int j = 1; j <= d4numFields(data); ++j) {
    FIELD4* field = d4fieldJ(data, j);
    if (std::string(name) == f4name(field)) f4memoAssignN(field, value, std::string(value).size());
  }
}

TableFiles MakeTable() {
  const std::string path = fuzz_support::ScratchDir() + "/PATIENTS.DBF";
  CODE4 code;
  code4initLow(&code, nullptr, kC4VersionId, sizeof(CODE4), 0);
  code.errOff = 1;
  DATA4* data = d4create(&code, path.c_str(), tabulix::kCurrentLayoutFields, tabulix::kPatientTags);
  if (data == nullptr) std::abort();
  const char* const rows[][4] = {{"00000001", "MARTIN", "JEAN", "19700102"},
                                 {"00000002", "DUPONT", "ANNE", "20011231"}};
  for (const auto& row : rows) {
    d4appendStart(data, 0);
    d4blank(data);
    Fill(data, "NUMERO", row[0]);
    Fill(data, "EXTNUM", row[0]);
    Fill(data, "NOM", row[1]);
    Fill(data, "PRENOM", row[2]);
    Fill(data, "DATE", row[3]);
    Fill(data, "INFO", "line one\r\nline two");
    d4append(data);
  }
  if (d4close(data) != 0) std::abort();
  code4initUndo(&code);
  const std::string stem = fuzz_support::ScratchDir() + "/PATIENTS";
  TableFiles files{fuzz_support::ReadWholeFile(stem + ".DBF"), fuzz_support::ReadWholeFile(stem + ".FPT"),
                   fuzz_support::ReadWholeFile(stem + ".CDX")};
  for (const char* ext : {".DBF", ".FPT", ".CDX"}) boost::filesystem::remove(stem + ext);
  return files;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) std::abort();
  std::fclose(out);
}

// A fresh table with no patient folders, so that each input sees the same.
void ResetTable(const TableFiles& files) {
  boost::filesystem::remove_all(TableFolder());
  boost::filesystem::create_directories(TableFolder());
  WriteFile(TableFolder() + "/PATIENTS.DBF", files.dbf);
  WriteFile(TableFolder() + "/PATIENTS.FPT", files.fpt);
  WriteFile(TableFolder() + "/PATIENTS.CDX", files.cdx);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string scratch = fuzz_support::ScratchDir();
  boost::filesystem::create_directories(scratch + "/winhost/ProgramData");
  ::setenv("WINHOST_ROOT", (scratch + "/winhost").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (scratch + "/data").c_str(), 1);
  ::setenv("HV_TABULIX", (TableFolder() + "/PATIENTS.DBF").c_str(), 1);
  // The tool's output is not what is checked; failing writes are cheap.
  std::cout.rdbuf(nullptr);
  std::cerr.rdbuf(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TableFiles files = MakeTable();
  std::vector<std::string> parts{"tabulix"};
  const std::string input(reinterpret_cast<const char*>(data), size);
  for (size_t start = 0; start <= input.size() && parts.size() < kMaxArguments;) {
    size_t end = input.find('\0', start);
    if (end == std::string::npos) end = input.size();
    parts.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  std::vector<char*> argv;
  for (std::string& part : parts) argv.push_back(&part[0]);
  argv.push_back(nullptr);
  ResetTable(files);
  RunTabulix(static_cast<int>(parts.size()), argv.data());
  return 0;
}
