#include "kestrel/vandle_patient_row.h"

#include <string>

namespace soci {

namespace {

bool IsNull(const values& row, const char* column) {
  return row.get_indicator(column) == i_null;
}

std::string GetText(const values& row, const char* column) {
  return IsNull(row, column) ? std::string() : row.get<std::string>(column);
}

}  // namespace

void type_conversion<kes::VandlePatient>::from_base(const values& row, indicator /*ind*/,
                                                    kes::VandlePatient& patient) {
  if (IsNull(row, "pt_key")) throw soci_error("Null value not allowed for pt_key");
  patient.pt_key = row.get<int>("pt_key");
  patient.ctime = GetText(row, "ctime");
  if (IsNull(row, "guid")) throw soci_error("Null value not allowed for guid");
  patient.guid = row.get<std::string>("guid");
  if (IsNull(row, "vnum")) throw soci_error("Null value not allowed for vNum");
  patient.vnum = row.get<int>("vnum");
  patient.patient_id = GetText(row, "patient_id");
  patient.rivo_patient_id = GetText(row, "rivo_patient_id");
  patient.rivo_id = GetText(row, "rivo_id");
  patient.insurance_number = GetText(row, "insurance_number");
  patient.last_name = GetText(row, "last_name");
  patient.first_name = GetText(row, "first_name");
  patient.middle_name = GetText(row, "middle_name");
  patient.prefix = GetText(row, "prefix");
  patient.suffix = GetText(row, "suffix");
  patient.birth_date = GetText(row, "birth_date");
  patient.sex = GetText(row, "sex");
  patient.pregnancy = GetText(row, "pregnancy");
  patient.address = GetText(row, "address");
  patient.town = GetText(row, "town");
  patient.postal_code = GetText(row, "postal_code");
  patient.cellular_phone = GetText(row, "cellular_phone");
  patient.home_phone = GetText(row, "home_phone");
  patient.work_phone = GetText(row, "work_phone");
  patient.comments = GetText(row, "comments");
  patient.email = GetText(row, "email");
  patient.first_name_ideograms = GetText(row, "first_name_ideograms");
  patient.last_name_ideograms = GetText(row, "last_name_ideograms");
  patient.photo.clear();
}

}  // namespace soci
