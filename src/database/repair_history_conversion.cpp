// soci keeps a NULL optional as an indicator beside a base value that it
// never reads; g++ takes the copies of that unset value for reads of
// uninitialised memory, where soci's templates are defined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <soci/boost-optional.h>
#include <soci/soci.h>

#include "database/repair_history_dao.h"

namespace soci {

namespace {

// A status outside the known codes reads as -1, the status of no outcome,
// so that no row ever reports a status it does not have.
int KnownStatusOrNone(int status) {
  return static_cast<unsigned>(status) <= static_cast<unsigned>(database::NotInDb) ? status : -1;
}

}  // namespace

void type_conversion<database::RepairHistory>::from_base(const values& v, indicator,
                                                          database::RepairHistory& r) {
  r.id = v.get<int>("id");
  r.patient_dir = v.get<std::wstring>("patient_dir");
  r.qora_repo_uid = v.get<std::wstring>("qora_repo_uid");
  r.patient_info = v.get<boost::optional<std::wstring>>("patient_info");
  r.field1 = v.get<boost::optional<std::wstring>>("field1");
  r.status = KnownStatusOrNone(v.get<int>("status"));
}

void type_conversion<database::RepairHistory>::to_base(const database::RepairHistory& r,
                                                        values& v, indicator& ind) {
  v.set("id", r.id, i_ok);
  v.set("patient_dir", r.patient_dir, i_ok);
  v.set("qora_repo_uid", r.qora_repo_uid, i_ok);
  v.set("patient_info", r.patient_info, i_ok);
  v.set("status", r.status, i_ok);
  v.set("field1", r.field1, i_ok);
  ind = i_ok;
}

}  // namespace soci
