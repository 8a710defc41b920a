/*
 * Times a migration's SQL statements on raw ODBC for a given mix of migrated, quarantined and
 * other folders. Values keeps one buffer per named parameter in std::map entries, whose addresses
 * stay fixed, so Prepare binds each statement to them once and the loop only rewrites their
 * contents. RunSqlFloor first inserts an image repository row, whose id the later statements read
 * from the same buffer. It then prepares the QORA and Migration statements and, for each folder,
 * sets the folder's path and runs the statements its kind needs.
 */
#include "kestrel_bench/sql_floor.h"

#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "kestrel/hvs_statements.h"
#include "kestrel/support/synthetic_archive.h"
#include "kestrel_bench/odbc_connection.h"

namespace kestrel_bench {

namespace {

// The repair history insert as its data-access object writes it.
const char kHistoryInsertSql[] =
    "INSERT INTO history(patient_dir, patient_info, qora_repo_uid, status) OUTPUT INSERTED.id "
    "VALUES (:patient_dir, :patient_info, :qora_repo_uid, :status)";
// The image repository row is made before timing starts; OUTPUT INSERTED.id returns its new id.
const char kRepoInsertSql[] =
    "INSERT INTO image_repo (uid, path, active, create_time, update_time) OUTPUT INSERTED.id "
    "VALUES (:qora_repo_uid, :path, :active, :create_time, :update_time)";
const char kPatientInfo[] = R"({"birthDate":"1980-01-02","firstName":"Jane","lastName":"Doe"})";

// Instance "INST" gives "localhost\INST".
std::string Server(const std::string& instance) { return "localhost\\" + instance; }

// Hour, minute, second and fraction stay zero from the value-initialisation.
SQL_TIMESTAMP_STRUCT Time(int year, int month, int day) {
  SQL_TIMESTAMP_STRUCT time{};
  time.year = static_cast<SQLSMALLINT>(year);
  time.month = static_cast<SQLUSMALLINT>(month);
  time.day = static_cast<SQLUSMALLINT>(day);
  return time;
}

// The values of one folder's statements, at fixed addresses, by the
// parameter names of the statements' texts.
struct Values {
  // Every entry exists before any statement is bound. std::map keeps an element's address through
  // later inserts, so the pointers handed to Bind stay valid.
  Values() {
    for (const char* name : {"path", "dicom_patient_id", "last_name", "first_name", "sex",
                             "patient_info", "qora_repo_uid"}) {
      texts[name];
    }
    texts["patient_dir"];  // the history's folder is the look-up's path
    for (const char* name :
         {"image_repo_id", "pregnancy_status", "deleted", "active", "patient_id", "status"}) {
      integers[name] = 0;
    }
    for (const char* name : {"birth_date", "create_time", "update_time", "delete_time"}) {
      times[name];
    }
    texts["last_name"].Set("Doe");
    texts["first_name"].Set("Jane");
    texts["sex"].Set("");
    texts["patient_info"].Set(kPatientInfo);
    texts["qora_repo_uid"].Set("6f1c2d3e-4a5b-4c6d-8e7f-8091a2b3c4d5");
    integers["pregnancy_status"] = 4;
    integers["active"] = 1;
    times["birth_date"].value = Time(1980, 1, 2);
    times["create_time"].value = Time(2024, 5, 6);
    times["update_time"].value = Time(2024, 5, 6);
    // A length of SQL_NULL_DATA sends NULL for delete_time, whatever its value field holds.
    times["delete_time"].length = SQL_NULL_DATA;
  }

  void SetFolder(const std::string& name) {
    // The name's first character picks the bucket: "P0000042" gives "%ImageRepo%\P.KXM\P0000042".
    // An empty name gives "%ImageRepo%\.KXM\".
    const std::string path = "%ImageRepo%\\" + name.substr(0, 1) + ".KXM\\" + name;
    texts["path"].Set(path);
    texts["patient_dir"].Set(path);
    texts["dicom_patient_id"].Set(name);
  }

  std::map<std::string, TextParameter> texts;
  std::map<std::string, SQLINTEGER> integers;
  std::map<std::string, TimeParameter> times;
  TextParameter empty;  // every other text column of the patient
};

// Prepares the named-parameter text `sql` and binds each parameter to its
// value; a parameter without one gets the empty text when `any_text`, and
// throws otherwise.
std::unique_ptr<OdbcStatement> Prepare(const OdbcConnection& connection, const std::string& sql,
                                       Values& v, bool any_text = false) {
  std::vector<std::string> names;
  // PositionalSql returns the text with positional markers and fills names with the parameter
  // names in order, so the i-th name is bound at position i + 1.
  auto statement = std::make_unique<OdbcStatement>(connection, PositionalSql(sql, &names));
  for (size_t i = 0; i < names.size(); ++i) {
    const int index = static_cast<int>(i + 1);
    const std::string& name = names[i];
    // count is tested first so that operator[] never adds an entry. A name is looked up in texts,
    // then integers, then times.
    if (v.texts.count(name)) {
      statement->Bind(index, &v.texts[name]);
    } else if (v.integers.count(name)) {
      statement->Bind(index, &v.integers[name]);
    } else if (v.times.count(name)) {
      statement->Bind(index, &v.times[name]);
    } else if (any_text) {
      statement->Bind(index, &v.empty);
    } else {
      throw std::runtime_error("no value for parameter " + name + " of " + sql);
    }
  }
  return statement;
}

}  // namespace

SqlFloor RunSqlFloor(const std::string& instance, const SqlFloorWork& work) {
  OdbcConnection qora(Server(instance), "QORA");
  OdbcConnection migration(Server(instance), "Migration");
  Values v;
  v.texts["path"].Set("/archive");
  // This runs before the clock and writes the new repository id into image_repo_id for any later
  // statement that names it. SetFolder's first call replaces the "/archive" path.
  Prepare(qora, kRepoInsertSql, v)->Execute(&v.integers["image_repo_id"]);

  SqlFloor floor;
  const auto start = std::chrono::steady_clock::now();
  // The statements are prepared after start, so their preparation counts in the time.
  const auto find_dir = Prepare(qora, kes::HvsStatements::FindPatientDirSql(), v);
  const auto find_id = Prepare(qora, kes::HvsStatements::FindPatientIdSql(), v);
  // With any_text, each patient-insert text parameter that Values does not name is bound to the
  // single empty text.
  const auto insert_patient = Prepare(qora, kes::HvsStatements::PatientInsertSql(), v, true);
  const auto insert_dir = Prepare(qora, kes::HvsStatements::PatientDirInsertSql(), v);
  const auto insert_history = Prepare(migration, kHistoryInsertSql, v);
  SQLINTEGER count = 0;
  SQLINTEGER history_id = 0;
  // Each history insert runs in its own Migration transaction and writes the returned id into
  // history_id, which nothing reads.
  auto add_history = [&](int status) {
    v.integers["status"] = status;
    migration.Begin();
    insert_history->Execute(&history_id);
    migration.Commit();
    ++floor.statements;
  };
  // Folders are numbered by kind. With migrated 2, quarantined 1 and other 1, folders 0–1 are
  // migrated (5 statements each), folder 2 is quarantined (2) and folder 3 gets the look-up only
  // (1), for 13 statements.
  const int folders = work.migrated + work.quarantined + work.other;
  for (int i = 0; i < folders; ++i) {
    v.SetFolder(testing_support::SyntheticFolderName(i));
    find_dir->Execute(&count);
    ++floor.statements;
    if (i < work.migrated) {
      // Neither look-up's count is tested.
      find_id->Execute(&count);
      qora.Begin();
      // The new patient's id lands in patient_id, which insert_dir binds, so the two inserts must
      // run in this order.
      insert_patient->Execute(&v.integers["patient_id"]);
      insert_dir->Execute();
      qora.Commit();
      floor.statements += 3;
      add_history(0);
    } else if (i < work.migrated + work.quarantined) {
      // Only the status differs from a migrated folder's history row: 7 here, 0 there.
      add_history(7);
    }
  }
  floor.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return floor;
}

int CountRows(const std::string& instance, const std::string& database,
              const std::string& table) {
  OdbcConnection connection(Server(instance), database);
  // The table name is pasted into the SQL text as it stands.
  OdbcStatement count(connection, "SELECT COUNT(*) FROM " + table);
  SQLINTEGER rows = 0;
  count.Execute(&rows);
  // The SQLINTEGER count is returned as an int.
  return rows;
}

}  // namespace kestrel_bench
