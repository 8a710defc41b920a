#pragma once

// Turning a legacy patient row into the server's patient record, and the
// small mappings that the conversions and the report share.

#include <ctime>
#include <string>

#include <boost/optional.hpp>

#include "database/patient.h"
#include "kestrel/vandle_patient.h"

namespace kes {

// The whole record of a patient that is to be registered.
void ConvertPatient(const VandlePatient& source, database::Patient& target);
// The id, the two names and the birth date of a patient whose folder is
// quarantined, enough to name it in the history and the report.
void ConvertPatientForReport(const VandlePatient& source, database::Patient& target);

// "male"/"M" -> "M", "female"/"F" -> "F", anything else "O".
std::wstring ConvertSex(const std::string& sex);
// "not pregnant" 1, "possibly pregnant" 2, "definitely pregnant" 3, else 4.
int ConvertPregnancy(const std::string& pregnancy);

// YYYY-MM-DD, or empty when there is no date or it cannot be written.
std::string BirthDateToText(const boost::optional<std::tm>& birth_date);
std::string BirthDateToText(const std::tm& birth_date);

}  // namespace kes
