#pragma once

// Writes the legacy dBASE patient table of archive generations 1 and 2:
// "PATIENTS.DBF" with its production index "PATIENTS.cdx" and its memo file
// "PATIENTS.fpt", in the layout and with the tags the table tool gives it.

#include <string>
#include <vector>

namespace testing_support {

// One row. Texts are UTF-8 and are stored in code page 1252 (a character
// it lacks becomes '?'); a text longer than its field is cut.
struct LegacyTablePatient {
  std::string numero;    // NUMERO: a letter and seven digits, e.g. "P0000001"
  std::string nom;       // NOM: last name
  std::string prenom;    // PRENOM: first name
  std::string nomkj;     // NOMKJ
  std::string prenomkj;  // PRENOMKJ
  std::string date;      // DATE as CCYYMMDD, empty for none
  std::string secu;      // SECU
  std::string rue;       // RUE
  std::string code;      // CODE: postal code
  std::string ville;     // VILLE
  std::string tel1;      // TEL1
  std::string tel2;      // TEL2
  std::string info;      // INFO: the memo, line breaks kept as given
  std::string photo;     // PHOTO: a one-character flag
  std::string extnum;    // EXTNUM; empty stores NUMERO, as the table tool does
  bool deleted = false;  // marked deleted after it is appended
};

LegacyTablePatient MakeTablePatient(const std::string& numero, const std::string& nom,
                                    const std::string& prenom, const std::string& date = "");

// Creates the three files in `folder` (created when missing), replacing a
// table there, and appends the rows in order. Throws std::runtime_error
// when the library refuses the table or a row (e.g. a repeated NUMERO).
void WriteLegacyPatientTable(const std::string& folder,
                             const std::vector<LegacyTablePatient>& patients);

}  // namespace testing_support
