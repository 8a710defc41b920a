#pragma once

// The fourteen patient values of the add and update commands, in the order
// of the command line: lastname, firstname, kanji_lastname, kanji_firstname,
// date, social_security_number, road, postal_code, town, phone1, phone2,
// infos, photo, rivo_patient_id.

#include <string>
#include <vector>

#include "tabulix/patient_record.h"

class PatientArgs {
 public:
  static constexpr size_t kCount = 14;

  // The first kCount texts of `values` (ANSI code page).
  explicit PatientArgs(const std::vector<std::string>& values);

  const std::string& lastname() const { return values_[0]; }
  const std::string& date() const { return values_[4]; }
  const std::string& rivo_patient_id() const { return values_[13]; }

  // Into every member but `numero`. NOM, PRENOM and EXTNUM are cut at their
  // field widths, so that the checks compare what the table will hold; a
  // blank date becomes empty.
  void CopyTo(CPatient* patient) const;

  // "CPatient" and one line per value, for the command log.
  std::string Describe() const;

 private:
  std::vector<std::string> values_;
};
