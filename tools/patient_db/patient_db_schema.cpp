/*
 * Holds the SQL that builds an empty patient database and the ordered list of patient columns.
 * kSchemaSql creates the two tables, an index on ptdir.path and two views. The patient view
 * selects every patient column, while the ptdir view leaves out dir_key. PatientColumns returns
 * the same 27 patient column names, in the same order as the CREATE TABLE, built once on first
 * call.
 */
#include "patient_db/patient_db_schema.h"

namespace patient_db {

// The statements are joined only by semicolons, so the string must go to a call that runs every
// statement in turn, as sqlite3_exec does; a single prepare stops after the first.
const char kSchemaSql[] =
    "CREATE TABLE patient ("
    " pt_key INTEGER PRIMARY KEY, ctime TEXT, guid TEXT, vnum INTEGER,"
    " patient_id TEXT, rivo_patient_id TEXT, rivo_id TEXT, insurance_number TEXT,"
    " last_name TEXT, first_name TEXT, middle_name TEXT, prefix TEXT, suffix TEXT,"
    " birth_date TEXT, sex TEXT, pregnancy TEXT, address TEXT, town TEXT,"
    " postal_code TEXT, cellular_phone TEXT, home_phone TEXT, work_phone TEXT,"
    " comments TEXT, email TEXT, first_name_ideograms TEXT, last_name_ideograms TEXT,"
    " photo TEXT);"
    "CREATE TABLE ptdir ("
    " dir_key INTEGER PRIMARY KEY, pt_key INTEGER REFERENCES patient(pt_key),"
    " path TEXT, active INTEGER);"
    "CREATE INDEX ptdir_path ON ptdir(path);"
    "CREATE VIEW v$internal_patient AS SELECT"
    " pt_key, ctime, guid, vnum, patient_id, rivo_patient_id, rivo_id, insurance_number,"
    " last_name, first_name, middle_name, prefix, suffix, birth_date, sex, pregnancy,"
    " address, town, postal_code, cellular_phone, home_phone, work_phone, comments, email,"
    " first_name_ideograms, last_name_ideograms, photo FROM patient;"
    "CREATE VIEW v$internal_ptdir AS SELECT pt_key, path, active FROM ptdir;";

const std::vector<std::string>& PatientColumns() {
  // A function-local static is built once, thread-safely, and every caller shares it by reference;
  // its order must stay in step with the CREATE TABLE column list.
  static const std::vector<std::string> columns = {
      "pt_key",         "ctime",          "guid",        "vnum",
      "patient_id",     "rivo_patient_id", "rivo_id",    "insurance_number",
      "last_name",      "first_name",     "middle_name", "prefix",
      "suffix",         "birth_date",     "sex",         "pregnancy",
      "address",        "town",           "postal_code", "cellular_phone",
      "home_phone",     "work_phone",     "comments",    "email",
      "first_name_ideograms", "last_name_ideograms", "photo",
  };
  return columns;
}

}  // namespace patient_db
