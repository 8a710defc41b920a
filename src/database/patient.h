#pragma once

// Server-side records of the imaging server's main database: one row of
// table `patient` and one row of table `patient_dir`. Field names are the
// column names.

#include <ctime>
#include <string>

#include <boost/optional.hpp>

namespace database {

struct Patient {
  int id = 0;
  std::wstring dicom_patient_id;
  boost::optional<int> image_repo_id;
  std::wstring rivo;
  std::wstring ssn;
  std::wstring last_name;
  std::wstring first_name;
  std::wstring middle_name;
  std::wstring prefix_name;
  std::wstring suffix_name;
  std::wstring first_name_ideogram;
  std::wstring last_name_ideogram;
  std::wstring sex;
  boost::optional<std::tm> birth_date;
  int pregnancy_status = 4;
  std::wstring address;
  std::wstring town;
  std::wstring postal_code;
  std::wstring cell_phone;
  std::wstring home_phone;
  std::wstring work_phone;
  std::wstring comments;
  std::wstring email;
  std::wstring photo;
  int deleted = 0;
  // Every maker of a patient sets both times; they start zeroed so that an
  // unset time is at least a defined value.
  std::tm create_time{};
  std::tm update_time{};
  boost::optional<std::tm> delete_time;
};

struct PatientDir {
  int id = 0;
  // The folder with the archive root replaced by "%ImageRepo%".
  std::wstring path;
  int active = 1;
  int patient_id = 0;
};

}  // namespace database
