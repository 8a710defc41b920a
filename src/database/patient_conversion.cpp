// soci keeps a NULL optional as an indicator beside a base value that it
// never reads, and g++ takes the copies of that unset value (in soci's
// values and rows, and in boost::optional) for reads of uninitialised
// memory. It warns where soci's templates are defined, so this comes first.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "database/patient_conversion.h"

#include <soci/soci.h>

namespace soci {

namespace {

// The record calls the column `dpms` of table `patient` by the name of the
// system a patient came from; the insert names the column, so the value
// must go under the column's name.
const char kRivoColumn[] = "dpms";

}  // namespace

void type_conversion<database::Patient>::from_base(const values& v, indicator,
                                                    database::Patient& p) {
  p.id = v.get<int>("id");
  p.dicom_patient_id = v.get<std::wstring>("dicom_patient_id");
  p.image_repo_id = v.get<boost::optional<int>>("image_repo_id");
  p.rivo = v.get<std::wstring>(kRivoColumn);
  p.ssn = v.get<std::wstring>("ssn");
  p.last_name = v.get<std::wstring>("last_name");
  p.first_name = v.get<std::wstring>("first_name");
  p.middle_name = v.get<std::wstring>("middle_name");
  p.prefix_name = v.get<std::wstring>("prefix_name");
  p.suffix_name = v.get<std::wstring>("suffix_name");
  p.first_name_ideogram = v.get<std::wstring>("first_name_ideogram");
  p.last_name_ideogram = v.get<std::wstring>("last_name_ideogram");
  p.sex = v.get<std::wstring>("sex");
  p.birth_date = v.get<boost::optional<std::tm>>("birth_date");
  p.pregnancy_status = v.get<int>("pregnancy_status");
  p.address = v.get<std::wstring>("address");
  p.town = v.get<std::wstring>("town");
  p.postal_code = v.get<std::wstring>("postal_code");
  p.cell_phone = v.get<std::wstring>("cell_phone");
  p.home_phone = v.get<std::wstring>("home_phone");
  p.work_phone = v.get<std::wstring>("work_phone");
  p.comments = v.get<std::wstring>("comments");
  p.email = v.get<std::wstring>("email");
  p.photo = v.get<std::wstring>("photo");
  p.deleted = v.get<int>("deleted");
  p.create_time = v.get<std::tm>("create_time");
  p.update_time = v.get<std::tm>("update_time");
  p.delete_time = v.get<boost::optional<std::tm>>("delete_time");
}

void type_conversion<database::Patient>::to_base(const database::Patient& p, values& v,
                                                  indicator& ind) {
  v.set("id", p.id, i_ok);
  v.set("dicom_patient_id", p.dicom_patient_id, i_ok);
  v.set("image_repo_id", p.image_repo_id, i_ok);
  v.set(kRivoColumn, p.rivo, i_ok);
  v.set("ssn", p.ssn, i_ok);
  v.set("last_name", p.last_name, i_ok);
  v.set("first_name", p.first_name, i_ok);
  v.set("middle_name", p.middle_name, i_ok);
  v.set("prefix_name", p.prefix_name, i_ok);
  v.set("suffix_name", p.suffix_name, i_ok);
  v.set("first_name_ideogram", p.first_name_ideogram, i_ok);
  v.set("last_name_ideogram", p.last_name_ideogram, i_ok);
  v.set("sex", p.sex, i_ok);
  v.set("birth_date", p.birth_date, i_ok);
  v.set("pregnancy_status", p.pregnancy_status, i_ok);
  v.set("address", p.address, i_ok);
  v.set("town", p.town, i_ok);
  v.set("postal_code", p.postal_code, i_ok);
  v.set("cell_phone", p.cell_phone, i_ok);
  v.set("home_phone", p.home_phone, i_ok);
  v.set("work_phone", p.work_phone, i_ok);
  v.set("comments", p.comments, i_ok);
  v.set("email", p.email, i_ok);
  v.set("photo", p.photo, i_ok);
  v.set("deleted", p.deleted, i_ok);
  v.set("create_time", p.create_time, i_ok);
  v.set("update_time", p.update_time, i_ok);
  v.set("delete_time", p.delete_time, i_ok);
  ind = i_ok;
}

void type_conversion<database::PatientDir>::from_base(const values& v, indicator,
                                                       database::PatientDir& d) {
  d.id = v.get<int>("id");
  d.path = v.get<std::wstring>("path");
  d.active = v.get<int>("active");
  d.patient_id = v.get<int>("patient_id");
}

void type_conversion<database::PatientDir>::to_base(const database::PatientDir& d, values& v,
                                                     indicator& ind) {
  v.set("id", d.id, i_ok);
  v.set("path", d.path, i_ok);
  v.set("active", d.active, i_ok);
  v.set("patient_id", d.patient_id, i_ok);
  ind = i_ok;
}

}  // namespace soci
