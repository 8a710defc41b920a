#pragma once

// One record of a journal file: its kind and its fields in the order they
// were written. A field that is absent stands for NULL.

#include <string>
#include <vector>

namespace journal {

// The kinds the journal-to-SQLite tool understands.
constexpr char kPatientKind[] = "patient";  // one row of the patient table
constexpr char kDirKind[] = "ptdir";        // one patient folder

struct Field {
  std::string key;
  std::string value;  // UTF-8, any bytes but NUL allowed
};

struct Record {
  std::string kind;
  std::vector<Field> fields;

  // The value of `key`, or null when the record has no such field.
  const std::string* Find(const std::string& key) const;
  // Sets `key`, replacing its value when present, else appending it.
  void Set(const std::string& key, const std::string& value);
};

}  // namespace journal
