#pragma once

// Helpers for the xBase layer's tests: a context that is undone at the end
// of a test, the patient table's layout and tags, and short ways to add
// and read rows.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/c4/c4dll.h"

namespace c4_test {

// An initialised context whose errors are kept quiet (tests read them
// with error4text), undone at destruction.
class ScopedCode {
 public:
  ScopedCode();
  ~ScopedCode();
  ScopedCode(const ScopedCode&) = delete;
  ScopedCode& operator=(const ScopedCode&) = delete;
  CODE4* get() { return &code_; }
  CODE4* operator->() { return &code_; }

 private:
  CODE4 code_{};
};

// The patient table's fifteen fields and its three tags, as the tool
// creates them.
extern const FIELD4INFO kPatientFields[];
extern const TAG4INFO kPatientTags[];
// The middle layout: the same without EXTNUM.
extern const FIELD4INFO kMiddleFields[];

using Row = std::map<std::string, std::string>;

// A patient row with NUMERO, NOM and PRENOM and EXTNUM equal to NUMERO.
Row Patient(const std::string& numero, const std::string& nom, const std::string& prenom);

DATA4* CreatePatientTable(CODE4* c4, const std::string& path);

// Assigns every value of `row` to its field (by name) of the record buffer.
void Assign(DATA4* data, const Row& row);
// Starts an append, fills the row and appends; the d4append result.
int AppendRow(DATA4* data, const Row& row);
// A field's contents with trailing blanks removed (memos whole).
std::string Get(DATA4* data, const std::string& field);
FIELD4* FieldNamed(DATA4* data, const std::string& name);

// NUMERO of every row in the order of `tag` (record order for null).
std::vector<std::string> NumbersInOrder(DATA4* data, const char* tag);

}  // namespace c4_test
