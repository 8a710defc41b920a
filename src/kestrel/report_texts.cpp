#include "kestrel/report_texts.h"

#include <boost/format.hpp>

#include "base/code_page.h"
#include "kestrel/patient_convert.h"

namespace kes {

std::string GetUpgradeErrorText(int code, const std::string& reason) {
  switch (code) {
    case 0:
      return "";
    case 1:
      return "Invalid image repository!";
    case 2:
      return "Invalid Lumaro configuration!";
    case 3:
      return "Failed to connect Lumaro database! Please verify SQL Server is installed!";
    case 4:
      return "Failed to connect quarantine database! Please confirm the configuration!";
    case 5:
      return "Failed to backup legacy database!";
    case 6:
      return "Failed to find ZadeziDuru database!";
    case 7:
      return "Failed to open ZadeziDuru database!";
    case 9:
      return "Failed to create quarantine folder!";
    case 11:
      return "A migration of this archive was interrupted; run the migration again to complete it.";
    case 13:
      return "Another run of kestrel is working on this archive; try again when it has finished.";
    case 14:
      return "The migration could not record every patient folder; run the migration again to "
             "complete it.";
    case 15:
      return "Cannot lock the archive: " + reason + ".";
    default:
      return "Unknown error!";
  }
}

spdlog::level::level_enum GetReportLogLevel(int status) {
  switch (status) {
    case 0:
      return spdlog::level::debug;
    case 1:
    case 2:
    case 10:
      return spdlog::level::warn;
    default:
      return spdlog::level::err;
  }
}

std::string PatientToReportText(const database::Patient* patient) {
  if (patient == nullptr) return "";
  return (boost::format("{LastName: %s, FirstName: %s, BirthDate: %s, PatientID: %s}") %
          base::WideToUtf8(patient->last_name) % base::WideToUtf8(patient->first_name) %
          BirthDateToText(patient->birth_date) % base::WideToUtf8(patient->dicom_patient_id))
      .str();
}

}  // namespace kes
