#pragma once

// Reads the live rows of the legacy dBASE patient table "PATIENTS.DBF"
// (with its index "PATIENTS.cdx" and memo file "PATIENTS.fpt", each found
// whatever its letter case) through the xBase library.

#include <map>
#include <string>
#include <vector>

namespace ingest {

struct TableRow {
  long record_number = 0;
  // Field name to value, converted from the table's code page to UTF-8,
  // trailing white space removed; a field the table lacks is absent.
  std::map<std::string, std::string> fields;

  // The value of `name`, empty when absent.
  std::string Get(const std::string& name) const;
};

// The rows not marked deleted, in record order. False with `error` set
// when the table cannot be opened or lacks NUMERO, NOM or PRENOM.
bool ReadPatientTable(const std::string& folder, std::vector<TableRow>& rows, std::string& error);

}  // namespace ingest
