#pragma once

// One patient of the legacy table as the tool carries it between the
// table, the command line and the patient file: the fifteen fields as texts
// of the ANSI code page, in the order of the table's fields.

#include <string>

struct CPatient {
  std::string numero;
  std::string nom;
  std::string prenom;
  std::string nomkanji;
  std::string prenomkanji;
  std::string date = "19000101";
  std::string secu;
  std::string rue;
  std::string cp;
  std::string ville;
  std::string tel1;
  std::string tel2;
  std::string infos;
  std::string photo;
  std::string extNum;
};
