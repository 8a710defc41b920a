/*
 * Searches the field vector in order. Find returns the first match, and Set replaces a value in
 * place, keeping the field's position.
 */
#include "journal/journal_record.h"

namespace journal {

const std::string* Record::Find(const std::string& key) const {
  for (const Field& field : fields) {
    if (field.key == key) return &field.value;
  }
  return nullptr;
}

void Record::Set(const std::string& key, const std::string& value) {
  for (Field& field : fields) {
    if (field.key == key) {
      field.value = value;
      return;
    }
  }
  fields.push_back(Field{key, value});
}

}  // namespace journal
