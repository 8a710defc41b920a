/*
 * Times the archive-folder lookups against the legacy SQLite store, as a lower bound to compare
 * the tool against. LookupPaths lists the patient folders under the root in the store's
 * "%AR%\bucket\folder" form before the clock starts. RunPatientDbLookups then opens the database
 * read-only and prepares kFindByDirSql once. For each path it binds the path, steps through every
 * row, reads each column as text and resets the statement. Any failing SQLite call goes through
 * Check and ends the run with std::runtime_error.
 */
#include "kestrel_bench/patient_db_floor.h"

#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include <boost/filesystem/operations.hpp>

namespace kestrel_bench {

namespace {

namespace fs = boost::filesystem;

// The tool's lookup of a folder's patients: the record's columns, joined
// with the folder rows, by the folder's path relative to the archive root.
const char kFindByDirSql[] =
    "SELECT v$internal_patient.pt_key, v$internal_patient.ctime, v$internal_patient.guid, "
    "v$internal_patient.vnum, v$internal_patient.patient_id, "
    "v$internal_patient.rivo_patient_id, v$internal_patient.rivo_id, "
    "v$internal_patient.insurance_number, v$internal_patient.last_name, "
    "v$internal_patient.first_name, v$internal_patient.middle_name, v$internal_patient.prefix, "
    "v$internal_patient.suffix, v$internal_patient.birth_date, v$internal_patient.sex, "
    "v$internal_patient.pregnancy, v$internal_patient.address, v$internal_patient.town, "
    "v$internal_patient.postal_code, v$internal_patient.cellular_phone, "
    "v$internal_patient.home_phone, v$internal_patient.work_phone, "
    "v$internal_patient.comments, v$internal_patient.email, "
    "v$internal_patient.first_name_ideograms, v$internal_patient.last_name_ideograms"
    " FROM v$internal_patient LEFT JOIN v$internal_ptdir"
    " ON v$internal_patient.pt_key=v$internal_ptdir.pt_key"
    " WHERE vnum!=-1 AND v$internal_ptdir.path=:path";

// True when the last path component starts with a dot, as in "/a/.cache".
bool IsHidden(const fs::path& path) { return path.filename().string()[0] == '.'; }

// "%AR%\bucket\folder" for each patient folder, as the store names them.
std::vector<std::string> LookupPaths(const std::string& root) {
  std::vector<std::string> paths;
  for (const fs::directory_entry& bucket : fs::directory_iterator(root)) {
    // Only bucket folders are tested for the leading dot, and each directory inside a kept bucket
    // is listed. Non-directory entries are skipped at both levels.
    if (!fs::is_directory(bucket.status()) || IsHidden(bucket.path())) continue;
    for (const fs::directory_entry& patient : fs::directory_iterator(bucket.path())) {
      if (!fs::is_directory(patient.status())) continue;
      // The parts are joined with backslashes: bucket "B" and folder "B001" give "%AR%\B\B001",
      // the text the query compares with v$internal_ptdir.path.
      paths.push_back("%AR%\\" + bucket.path().filename().string() + "\\" +
                      patient.path().filename().string());
    }
  }
  return paths;
}

// Any code but SQLITE_OK throws, with the connection's last error message. A caller expecting
// another success code, such as SQLITE_DONE, must test for it first.
void Check(int code, sqlite3* db, const char* what) {
  if (code != SQLITE_OK) throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

}  // namespace

PatientDbLookups RunPatientDbLookups(const std::string& db_path, const std::string& root) {
  const std::vector<std::string> paths = LookupPaths(root);
  // The clock starts after the folder list is built, so the open and the prepare are timed along
  // with the lookups.
  const auto start = std::chrono::steady_clock::now();
  sqlite3* db = nullptr;
  const int opened = sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  // This is declared before the finalizer, so it is destroyed after it: the statement is finalized
  // before the connection closes, on return and on a throw alike. It also closes a handle that a
  // failed open still handed back.
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(db, sqlite3_close);
  Check(opened, db, "open");
  sqlite3_stmt* statement = nullptr;
  Check(sqlite3_prepare_v2(db, kFindByDirSql, -1, &statement, nullptr), db, "prepare");
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> finalizer(statement, sqlite3_finalize);
  PatientDbLookups result;
  for (const std::string& path : paths) {
    // SQLITE_STATIC is used because path lives in paths and stays unchanged past this statement's
    // steps and reset. Position 1 is the query's only parameter, :path.
    Check(sqlite3_bind_text(statement, 1, path.data(), static_cast<int>(path.size()),
                            SQLITE_STATIC),
          db, "bind");
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
      for (int column = 0; column < sqlite3_column_count(statement); ++column) {
        // Only each value's conversion to text is timed; the returned pointer is dropped.
        sqlite3_column_text(statement, column);
      }
      ++result.rows;
    }
    // SQLITE_DONE is not SQLITE_OK, so only codes other than it reach Check.
    if (step != SQLITE_DONE) Check(step, db, "step");
    // Resetting lets the same statement run again with the next path's binding.
    Check(sqlite3_reset(statement), db, "reset");
    ++result.lookups;
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

}  // namespace kestrel_bench
