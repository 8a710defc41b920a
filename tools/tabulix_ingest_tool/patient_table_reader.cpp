/*
 * Reads every live row of the patient table through the xBase library. ReadPatientTable finds the
 * file whatever its letter case, opens it read-only and passes it to ReadRows. ReadRows rejects a
 * table without the required fields, then walks the records in record order and builds each row
 * through ReadRow. The code page comes once from the header, and the library state in CODE4 is
 * undone on every path.
 */
#include "tabulix_ingest_tool/patient_table_reader.h"

#include <algorithm>
#include <fstream>

#include "base/code_page.h"
#include "base/path.h"
#include "platform/c4/c4dll.h"
#include "platform/c4/code_page.h"
#include "platform/code_page.h"
#include "platform/file_name_case.h"

namespace ingest {

namespace {

const char kTableName[] = "PATIENTS.DBF";
const char* const kRequiredFields[] = {"NUMERO", "NOM", "PRENOM"};

// Byte 29 of a DBF header names the code page of the table's text.
constexpr std::streamoff kCodePageMarkOffset = 29;

// The code page the table's text is in: the one its header names, else
// the machine's, as xBase programs read a table that names none.
int TableCodePage(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  char mark = 0;
  // A file that cannot be opened or is shorter than 30 bytes makes seekg or get fail. That case,
  // like a mark with no known code page (0), falls back to the machine's code page.
  if (file.seekg(kCodePageMarkOffset) && file.get(mark)) {
    const int code_page = c4::CodePageFromMark(static_cast<unsigned char>(mark));
    if (code_page != 0) return code_page;
  }
  return static_cast<int>(platform::AnsiCodePage());
}

// Without NUL bytes, which some xBase writers pad with and which are no
// text, and without trailing white space.
std::string CleanText(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
  const size_t end = text.find_last_not_of(" \t\r\n\v\f");
  // "DUPONT\0\0  " becomes "DUPONT"; an all-blank value finds npos and is erased from 0, leaving
  // "".
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

std::string FieldText(FIELD4* field) {
  // Memo text lives in the memo file and is read by its own pointer and length. Other fields come
  // from the record buffer at their full width, with padding that CleanText removes.
  if (f4type(field) == 'M') return std::string(f4memoPtr(field), f4memoLen(field));
  return std::string(f4ptr(field), f4len(field));
}

TableRow ReadRow(DATA4* data, int code_page) {
  TableRow row;
  row.record_number = d4recNoLow(data);
  for (int j = 1; j <= d4numFields(data); ++j) {
    FIELD4* field = d4fieldJ(data, j);
    // Bytes are cleaned before conversion, so the blank and NUL tests apply to the table's own
    // bytes.
    const std::string bytes = CleanText(FieldText(field));
    row.fields[f4name(field)] = base::WideToUtf8(base::MultiByteToWide(bytes, code_page));
  }
  return row;
}

bool HasField(DATA4* data, const std::string& name) {
  for (int j = 1; j <= d4numFields(data); ++j) {
    if (name == f4name(d4fieldJ(data, j))) return true;
  }
  return false;
}

bool ReadRows(DATA4* data, int code_page, std::vector<TableRow>& rows, std::string& error) {
  for (const char* name : kRequiredFields) {
    if (!HasField(data, name)) {
      error = std::string("the table has no field ") + name + ": not a patient table";
      return false;
    }
  }
  // No tag selects record order, so the index is ignored and rows come in record-number order.
  d4tagSelect(data, nullptr);
  int rc = d4top(data);
  // Any code other than r4success ends the loop, including positive codes such as end of file;
  // only a negative code counts as a failure below.
  for (; rc == r4success && !d4eof(data); rc = d4skip(data, 1)) {
    // Deleted records are skipped but keep their numbers, so record_number can have gaps.
    if (!d4deleted(data)) rows.push_back(ReadRow(data, code_page));
  }
  if (rc < 0) {
    error = std::string("reading the table failed: ") + error4text(data->c4);
    return false;
  }
  return true;
}

}  // namespace

std::string TableRow::Get(const std::string& name) const {
  const auto found = fields.find(name);
  return found == fields.end() ? std::string() : found->second;
}

bool ReadPatientTable(const std::string& folder, std::vector<TableRow>& rows, std::string& error) {
  const std::string path =
      base::JoinPath(folder, platform::FindEntryIgnoringCase(folder, kTableName));
  CODE4 c4{};
  code4initLow(&c4, nullptr, kC4VersionId, sizeof(CODE4), 0);
  // With errOff the library returns failure codes without reporting them itself; error4text then
  // gives the text for `error`.
  c4.errOff = 1;
  // The table is opened read-only, so reading it never changes the legacy files.
  c4.readOnly = 1;
  DATA4* data = d4open(&c4, path.c_str());
  bool read = data != nullptr;
  if (!read) {
    error = "cannot open the patient table " + path + ": " + error4text(&c4);
  } else {
    read = ReadRows(data, TableCodePage(path), rows, error);
    // The table is closed before code4initUndo tears down the library state it belongs to.
    d4close(data);
  }
  code4initUndo(&c4);
  return read;
}

}  // namespace ingest
