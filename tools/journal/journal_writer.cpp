/*
 * Formats records as tab-separated lines, applying the same name, duplicate and UTF-8 checks as
 * the reader. Writes a whole journal to a .part file and renames it into place only after a clean
 * close. The .part file is removed on every failure path.
 */
#include "journal/journal_writer.h"

#include <cstdio>
#include <fstream>
#include <set>

#include "journal/journal_text.h"

namespace journal {

namespace {

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

bool CheckField(const Field& field, std::set<std::string>& keys, std::string* error) {
  if (!IsName(field.key)) {
    SetError(error, "invalid field name '" + field.key + "'");
    return false;
  }
  if (!keys.insert(field.key).second) {
    SetError(error, "field '" + field.key + "' given twice");
    return false;
  }
  if (field.value.find('\0') != std::string::npos || !IsUtf8(field.value)) {
    SetError(error, "field '" + field.key + "' is not UTF-8 text");
    return false;
  }
  return true;
}

}  // namespace

bool FormatRecord(const Record& record, std::string& line, std::string* error) {
  if (!IsName(record.kind)) {
    SetError(error, "invalid record kind '" + record.kind + "'");
    return false;
  }
  line = record.kind;
  std::set<std::string> keys;
  for (const Field& field : record.fields) {
    if (!CheckField(field, keys, error)) return false;
    // Escaping takes tabs and line breaks out of the value, so a value cannot split the line. The
    // key needs no escaping, because IsName allows none of those characters.
    line += '\t' + field.key + '=' + Escape(field.value);
  }
  return true;
}

bool WriteJournalFile(const std::string& path, const std::vector<Record>& records,
                      std::string* error) {
  // The temporary file sits in the same folder as the target, so the final step is a rename within
  // that folder.
  const std::string part = path + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) {
      SetError(error, "cannot create " + part);
      return false;
    }
    out << kVersionLine << '\n';
    std::string line;
    for (const Record& record : records) {
      if (!FormatRecord(record, line, error)) {
        // The stream is closed first, so the file is no longer open when it is removed.
        out.close();
        std::remove(part.c_str());
        return false;
      }
      out << line << '\n';
    }
    // The count is records.size(), the number the reader compares against the record lines it
    // parsed.
    out << kEndWord << ' ' << records.size() << '\n';
    // A full disk may show only when the last bytes go out, on closing.
    out.close();
    if (!out) {
      std::remove(part.c_str());
      SetError(error, "cannot write " + part);
      return false;
    }
  }
  if (std::rename(part.c_str(), path.c_str()) != 0) {
    std::remove(part.c_str());
    SetError(error, "cannot rename " + part + " to " + path);
    return false;
  }
  return true;
}

}  // namespace journal
