#pragma once

// One legacy patient: a row of the view "v$internal_patient" of the legacy
// "patient.db", plus the photo path and the folder path that the legacy
// reader fills in itself. Every text is UTF-8.

#include <string>

namespace kes {

struct VandlePatient {
  int pt_key = 0;
  std::string ctime;
  std::string guid;
  int vnum = 0;
  std::string patient_id;
  std::string rivo_patient_id;
  std::string rivo_id;
  std::string insurance_number;
  std::string last_name;
  std::string first_name;
  std::string middle_name;
  std::string prefix;
  std::string suffix;
  std::string birth_date;
  std::string sex;
  std::string pregnancy;
  std::string address;
  std::string town;
  std::string postal_code;
  std::string cellular_phone;
  std::string home_phone;
  std::string work_phone;
  std::string comments;
  std::string email;
  std::string photo;
  std::string first_name_ideograms;
  std::string last_name_ideograms;
  std::string active_path;
};

}  // namespace kes
