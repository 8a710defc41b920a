/*
 * Times the SQL floor of the per-patient writes on plain ODBC handles: one environment, one
 * connection each to QORA and Migration, and five statements prepared and bound once. The
 * parameter and result buffers keep fixed addresses, so each patient only rewrites their contents
 * before SQLExecute. For each patient, RunLoop looks up the folder and the id, inserts the patient
 * and its folder row in one manual-commit transaction, then inserts the history row in autocommit.
 * Check turns every failing ODBC call into an OdbcError; RunOdbcFloor catches it, prints it and
 * returns -1 instead of a time.
 */
#include "server_writer_floor.h"

#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "kestrel/hvs_statements.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// A type of its own, so RunOdbcFloor catches only errors raised through this file's code.
struct OdbcError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what) {
  // SQL_SUCCESS_WITH_INFO also passes, and SQL_NO_DATA is accepted, so a fetch that finds no row
  // does not throw.
  if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) return;
  SQLCHAR state[6] = {0};
  SQLCHAR message[512] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  // Only the first diagnostic record is read; state holds the five-character SQLSTATE plus its
  // terminator.
  SQLGetDiagRecA(type, handle, 1, state, &native, message, sizeof(message), &length);
  throw OdbcError(std::string(what) + ": " + reinterpret_cast<char*>(state) + " " +
                  reinterpret_cast<char*>(message));
}

// A UTF-16 parameter buffer of fixed address: bound once, so it never
// grows past the capacity it was bound with.
struct WideParam {
  static constexpr size_t kCapacity = 2048;
  std::u16string text;
  SQLLEN length = 0;
  // The buffer is reserved up front so the bound data pointer stays put while no value exceeds
  // kCapacity.
  WideParam() { text.reserve(kCapacity); }
  void Set(const std::wstring& value) {
    // Longer values are refused, so the string never reallocates away from the address it was
    // bound with.
    if (value.size() > kCapacity) throw OdbcError("text too long for the floor's buffer");
    text.assign(value.begin(), value.end());  // the generated texts are BMP-only
    // The length is in bytes: 8 characters give 16.
    length = static_cast<SQLLEN>(text.size() * sizeof(char16_t));
  }
};

struct TimeParam {
  SQL_TIMESTAMP_STRUCT value{};
  SQLLEN length = sizeof(SQL_TIMESTAMP_STRUCT);
  // An empty optional sends NULL. Otherwise std::tm's offsets are undone: tm_year 92 and tm_mon 6
  // become year 1992 and month 7. The fraction stays zero.
  void Set(const boost::optional<std::tm>& tm) {
    if (!tm) {
      length = SQL_NULL_DATA;
      return;
    }
    length = sizeof(value);
    value.year = static_cast<SQLSMALLINT>(tm->tm_year + 1900);
    value.month = static_cast<SQLUSMALLINT>(tm->tm_mon + 1);
    value.day = static_cast<SQLUSMALLINT>(tm->tm_mday);
    value.hour = static_cast<SQLUSMALLINT>(tm->tm_hour);
    value.minute = static_cast<SQLUSMALLINT>(tm->tm_min);
    value.second = static_cast<SQLUSMALLINT>(tm->tm_sec);
  }
};

struct IntParam {
  SQLINTEGER value = 0;
  SQLLEN length = 0;
};

class Connection {
 public:
  // Allocates the connection handle and connects without prompting. It then runs USE on a
  // throwaway statement so later statements run in database.
  Connection(SQLHENV env, const std::string& connection_string, const std::string& database) {
    Check(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc_), SQL_HANDLE_ENV, env, "alloc dbc");
    SQLCHAR out[1024];
    SQLSMALLINT out_length = 0;
    Check(SQLDriverConnectA(dbc_, nullptr,
                            reinterpret_cast<SQLCHAR*>(const_cast<char*>(connection_string.c_str())),
                            SQL_NTS, out, sizeof(out), &out_length, SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, dbc_, "connect");
    SQLHSTMT use = Prepare("USE " + database + ";");
    Execute(use, "use");
    SQLFreeHandle(SQL_HANDLE_STMT, use);
  }
  // The connection is disconnected before its handle is freed.
  ~Connection() {
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  }

  // The caller owns the returned handle and frees it with SQLFreeHandle.
  SQLHSTMT Prepare(const std::string& sql) {
    SQLHSTMT stmt = nullptr;
    Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt), SQL_HANDLE_DBC, dbc_, "alloc stmt");
    Check(SQLPrepareA(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS),
          SQL_HANDLE_STMT, stmt, "prepare");
    return stmt;
  }
  void Execute(SQLHSTMT stmt, const char* what) {
    Check(SQLExecute(stmt), SQL_HANDLE_STMT, stmt, what);
  }
  // Executes, reads the one integer of its one row and closes the cursor.
  int ExecuteForInt(SQLHSTMT stmt, SQLINTEGER* column, const char* what) {
    Execute(stmt, what);
    // column must already be bound to this statement with SQLBindCol. Closing the cursor lets the
    // same handle execute again.
    Check(SQLFetch(stmt), SQL_HANDLE_STMT, stmt, what);
    SQLCloseCursor(stmt);
    return *column;
  }
  // Turning autocommit off starts a manual transaction that lasts until Commit.
  void SetAutocommit(bool on) {
    Check(SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT,
                            reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF),
                            0),
          SQL_HANDLE_DBC, dbc_, "autocommit");
  }
  void Commit() { Check(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT), SQL_HANDLE_DBC, dbc_, "commit"); }

 private:
  SQLHDBC dbc_ = nullptr;
};

void BindWide(SQLHSTMT stmt, SQLUSMALLINT n, WideParam& p) {
  // With column size 4000 and buffer length 0, the driver reads p.length bytes from text's buffer
  // at each execute.
  Check(SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 4000, 0,
                         const_cast<char16_t*>(p.text.data()), 0, &p.length),
        SQL_HANDLE_STMT, stmt, "bind text");
}

void BindInt(SQLHSTMT stmt, SQLUSMALLINT n, IntParam& p) {
  Check(SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &p.value, 0,
                         &p.length),
        SQL_HANDLE_STMT, stmt, "bind int");
}

void BindTime(SQLHSTMT stmt, SQLUSMALLINT n, TimeParam& p) {
  Check(SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0,
                         &p.value, 0, &p.length),
        SQL_HANDLE_STMT, stmt, "bind time");
}

// The 27 values of the patient insert, in its column order.
struct PatientParams {
  // 20 texts, 3 integers and 4 times make the 27 values.
  WideParam texts[20];
  IntParam repo_id, pregnancy, deleted;
  TimeParam birth, create, update, remove;

  void Bind(SQLHSTMT stmt) {
    // dicom_patient_id, image_repo_id, dpms, ssn, 7 names, sex, birth_date,
    // pregnancy_status, 8 texts, photo, deleted, 3 times.
    SQLUSMALLINT n = 1;
    // The positions are: 1 texts[0], 2 repo_id, 3–12 texts[1..10], 13 birth, 14 pregnancy, 15–23
    // texts[11..19], 24 deleted, 25–27 the three times. They must follow the placeholders of
    // PatientInsertSql.
    BindWide(stmt, n++, texts[0]);
    BindInt(stmt, n++, repo_id);
    for (int i = 1; i <= 10; ++i) BindWide(stmt, n++, texts[i]);
    BindTime(stmt, n++, birth);
    BindInt(stmt, n++, pregnancy);
    for (int i = 11; i <= 19; ++i) BindWide(stmt, n++, texts[i]);
    BindInt(stmt, n++, deleted);
    BindTime(stmt, n++, create);
    BindTime(stmt, n++, update);
    BindTime(stmt, n++, remove);
  }
  void Set(const database::Patient& p, int image_repo_id) {
    // Entry i goes to texts[i], so this order must match the positions Bind gives the texts. For
    // example, sex is entry 10, bound at position 12, just before birth_date.
    const std::wstring* values[20] = {
        &p.dicom_patient_id, &p.rivo, &p.ssn, &p.last_name, &p.first_name, &p.middle_name,
        &p.prefix_name, &p.suffix_name, &p.first_name_ideogram, &p.last_name_ideogram, &p.sex,
        &p.address, &p.town, &p.postal_code, &p.cell_phone, &p.home_phone, &p.work_phone,
        &p.comments, &p.email, &p.photo};
    for (int i = 0; i < 20; ++i) texts[i].Set(*values[i]);
    repo_id.value = image_repo_id;
    pregnancy.value = p.pregnancy_status;
    deleted.value = p.deleted;
    birth.Set(p.birth_date);
    create.Set(p.create_time);
    update.Set(p.update_time);
    remove.Set(p.delete_time);
  }
};

// All buffers are locals declared before the statements, so they outlive the handles freed at the
// end.
double RunLoop(Connection& qora, Connection& migration, const std::vector<FloorPatient>& patients,
               int image_repo_id, const std::wstring& repo_uid) {
  WideParam dir_path, id_text, history_dir, history_info, history_uid;
  IntParam repo_id, patient_id, active, status;
  SQLINTEGER count = 0;
  SQLINTEGER new_id = 0;
  SQLLEN count_length = 0;
  SQLLEN new_id_length = 0;
  PatientParams params;

  SQLHSTMT find_dir = qora.Prepare(kes::HvsStatements::FindPatientDirSql());
  // dir_path is also parameter 1 of insert_dir, so one Set serves both the look-up and the folder
  // row.
  BindWide(find_dir, 1, dir_path);
  BindInt(find_dir, 2, repo_id);
  // count and count_length are shared by both look-ups' result columns, and new_id by the patient
  // and history inserts.
  SQLBindCol(find_dir, 1, SQL_C_SLONG, &count, 0, &count_length);
  SQLHSTMT find_id = qora.Prepare(kes::HvsStatements::FindPatientIdSql());
  BindWide(find_id, 1, id_text);
  SQLBindCol(find_id, 1, SQL_C_SLONG, &count, 0, &count_length);
  SQLHSTMT insert_patient = qora.Prepare(kes::HvsStatements::PatientInsertSql());
  params.Bind(insert_patient);
  SQLBindCol(insert_patient, 1, SQL_C_SLONG, &new_id, 0, &new_id_length);
  SQLHSTMT insert_dir = qora.Prepare(kes::HvsStatements::PatientDirInsertSql());
  BindWide(insert_dir, 1, dir_path);
  BindInt(insert_dir, 2, active);
  BindInt(insert_dir, 3, patient_id);
  SQLHSTMT insert_history = migration.Prepare(
      "INSERT INTO history(patient_dir, patient_info, qora_repo_uid, status) OUTPUT INSERTED.id "
      "VALUES (?, ?, ?, ?)");
  BindWide(insert_history, 1, history_dir);
  BindWide(insert_history, 2, history_info);
  BindWide(insert_history, 3, history_uid);
  BindInt(insert_history, 4, status);
  SQLBindCol(insert_history, 1, SQL_C_SLONG, &new_id, 0, &new_id_length);
  // These values are fixed for the whole run and set before the clock starts.
  repo_id.value = image_repo_id;
  active.value = 1;
  history_uid.Set(repo_uid);

  // Preparation and binding fall before start, so only the executions are timed.
  const Clock::time_point start = Clock::now();
  for (const FloorPatient& p : patients) {
    dir_path.Set(p.folder);
    // Any registered folder or id already in use aborts the whole run with an OdbcError.
    if (qora.ExecuteForInt(find_dir, &count, "find dir") != 0) throw OdbcError("dir registered " + std::to_string(count));
    id_text.Set(p.patient.dicom_patient_id);
    if (qora.ExecuteForInt(find_id, &count, "find id") != 0) throw OdbcError("id in use");
    params.Set(p.patient, image_repo_id);
    // Autocommit is turned off before the patient insert, so its row and the folder row commit
    // together. It is turned back on for the next patient's look-ups.
    qora.SetAutocommit(false);
    // The id from OUTPUT INSERTED.id becomes insert_dir's third parameter.
    patient_id.value = qora.ExecuteForInt(insert_patient, &new_id, "insert patient");
    qora.Execute(insert_dir, "insert dir");
    qora.Commit();
    qora.SetAutocommit(true);
    history_dir.Set(p.folder);
    history_info.Set(p.patient_info);
    status.value = 0;
    // The history insert runs in autocommit on the Migration connection, with status 0 for every
    // patient.
    migration.ExecuteForInt(insert_history, &new_id, "insert history");
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // The statements are freed only after the clock stops.
  for (SQLHSTMT stmt : {find_dir, find_id, insert_patient, insert_dir, insert_history}) {
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  }
  return seconds;
}

}  // namespace

double RunOdbcFloor(const std::string& connection_string, const std::vector<FloorPatient>& patients,
                    int image_repo_id, const std::wstring& repo_uid) {
  SQLHENV env = nullptr;
  // The ODBC 3 version is set on the environment before any connection is allocated from it.
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  double seconds = -1;
  try {
    Connection qora(env, connection_string, "QORA");
    Connection migration(env, connection_string, "Migration");
    // Both connections are destroyed on leaving the try block, before the environment is freed
    // below.
    seconds = RunLoop(qora, migration, patients, image_repo_id, repo_uid);
  } catch (const OdbcError& e) {
    // seconds stays -1, the caller's failure signal; exceptions of other types propagate.
    std::fprintf(stderr, "ODBC floor failed: %s\n", e.what());
  }
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return seconds;
}

}  // namespace bench
