/*
 * Replays journal records into a SQLite file, <output>/patient.db.part, and renames it to
 * patient.db in Finish. Impl holds the connection, a cache of prepared statements keyed by SQL
 * text, and the flags that tell the destructor what to clean up. Calls must go Begin, then Apply
 * once per record, then Finish. Begin creates the schema and opens one transaction covering every
 * record, and Finish commits it. Impl helpers throw Failure, and each public method turns that
 * into false with `error` set.
 */
#include "jrn_ingest_tool/patient_db_builder.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "base/code_page.h"
#include "base/file_util.h"
#include "base/folder_made.h"
#include "base/path.h"
#include "patient_db/patient_db_schema.h"

namespace ingest {

namespace {

const char kDbName[] = "patient.db";
const char kPartSuffix[] = ".part";
// Files SQLite keeps beside a database. Left from an earlier database of
// the same name, a hot journal or a write-ahead log would be replayed into
// the new one.
const char* const kSideSuffixes[] = {"-journal", "-wal", "-shm"};
// A journal repeats a handful of statement texts for all its records (a
// patient insert per set of columns present, the folder update and insert),
// so each is prepared once; a journal of unusually varied records cannot
// make the set grow past this.
constexpr size_t kMaxPreparedStatements = 64;

struct Failure {
  std::string text;
};

// Accepts only an optional leading minus followed by decimal digits, so "+5", " 5" and "5x" are
// refused.
bool ParseInt32(const std::string& text, int& value) {
  // Eleven characters is just enough for "-2147483648". The cap keeps strtoll from overflowing,
  // and the range test below then refuses values such as 9999999999.
  if (text.empty() || text.size() > 11) return false;
  const size_t digits = text[0] == '-' ? 1 : 0;
  if (digits == text.size() || text.find_first_not_of("0123456789", digits) != std::string::npos) {
    return false;
  }
  const long long parsed = std::strtoll(text.c_str(), nullptr, 10);
  if (parsed < INT_MIN || parsed > INT_MAX) return false;
  value = static_cast<int>(parsed);
  return true;
}

int RequireInt(const journal::Record& record, const std::string& key) {
  const std::string* text = record.Find(key);
  if (!text) throw Failure{record.kind + " record without " + key};
  int value = 0;
  if (!ParseInt32(*text, value)) throw Failure{key + " '" + *text + "' is not a 32-bit integer"};
  return value;
}

// A value to bind: an integer when `text` is null, else a text (or a
// blob when `blob`).
struct Bound {
  int number = 0;
  // Points into the record's field, so the record must stay alive until Bind runs;
  // SQLITE_TRANSIENT then makes SQLite take its own copy.
  const std::string* text = nullptr;
  bool blob = false;
};

Bound Integer(const journal::Record& record, const std::string& key) {
  return Bound{RequireInt(record, key), nullptr};
}

Bound PatientValue(const journal::Record& record, const journal::Field& field) {
  // pt_key and vnum are validated by RequireInt and bound as integers. Any other column binds the
  // raw field bytes.
  if (field.key == "pt_key" || field.key == "vnum") return Integer(record, field.key);
  return Bound{0, &field.value, field.key == "photo"};
}

void Bind(sqlite3_stmt* statement, int index, const Bound& value) {
  if (!value.text) {
    sqlite3_bind_int(statement, index, value.number);
  } else if (value.blob) {
    sqlite3_bind_blob(statement, index, value.text->data(), static_cast<int>(value.text->size()),
                      SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_text(statement, index, value.text->data(), static_cast<int>(value.text->size()),
                      SQLITE_TRANSIENT);
  }
}

void RemoveSideFiles(const std::string& db) {
  // The results are ignored, since a file that does not exist needs no removal.
  for (const char* suffix : kSideSuffixes) std::remove((db + suffix).c_str());
}

void RemoveDbFiles(const std::string& db) {
  std::remove(db.c_str());
  RemoveSideFiles(db);
}

}  // namespace

struct PatientDbBuilder::Impl {
  std::string folder;
  std::string part;
  sqlite3* db = nullptr;
  bool made_folder = false;
  bool finished = false;
  std::map<std::string, sqlite3_stmt*> statements;

  // SQLITE_ROW and SQLITE_DONE count as success, so step results can go through the same check.
  void Check(int rc, const std::string& what) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
      throw Failure{what + ": " + sqlite3_errmsg(db)};
    }
  }

  void Exec(const std::string& sql) {
    Check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), sql);
  }

  // The statement of `sql`, prepared on its first use.
  sqlite3_stmt* Prepared(const std::string& sql) {
    const auto found = statements.find(sql);
    if (found != statements.end()) return found->second;
    // When the cap is reached, every cached statement is finalized and the cache starts again
    // empty; no single entry is evicted.
    if (statements.size() >= kMaxPreparedStatements) FinalizeStatements();
    sqlite3_stmt* statement = nullptr;
    Check(sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr),
          sql);
    statements.emplace(sql, statement);
    return statement;
  }

  void FinalizeStatements() {
    for (const auto& entry : statements) sqlite3_finalize(entry.second);
    statements.clear();
  }

  // Runs `sql` with the values bound in order; the number of rows changed.
  // The statement is reset and its values cleared on every way out, so no
  // run leaves anything behind for the next.
  int Run(const std::string& sql, const std::vector<Bound>& values) {
    sqlite3_stmt* statement = Prepared(sql);
    auto reset = [](sqlite3_stmt* s) {
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
    };
    // The guard runs the reset lambda both on a normal return and when Check throws.
    std::unique_ptr<sqlite3_stmt, decltype(reset)> guard(statement, reset);
    for (size_t i = 0; i < values.size(); ++i) Bind(statement, static_cast<int>(i + 1), values[i]);
    Check(sqlite3_step(statement), sql);
    // sqlite3_changes reports the rows changed by the last completed statement on this connection,
    // which is the one just stepped.
    return sqlite3_changes(db);
  }

  void ApplyPatient(const journal::Record& record) {
    // Checked first, so a missing or malformed pt_key is reported before any unknown-field error.
    RequireInt(record, "pt_key");
    const std::vector<std::string>& columns = patient_db::PatientColumns();
    std::string names;
    std::string marks;
    std::vector<Bound> values;
    for (const journal::Field& field : record.fields) {
      if (std::find(columns.begin(), columns.end(), field.key) == columns.end()) {
        throw Failure{"patient record with unknown field '" + field.key + "'"};
      }
      // The column list and the placeholders follow the record's field order, so they line up with
      // the values; for example, fields pt_key and vnum give "INSERT OR REPLACE INTO patient
      // (pt_key,vnum) VALUES (?,?)".
      names += (names.empty() ? "" : ",") + field.key;
      marks += marks.empty() ? "?" : ",?";
      values.push_back(PatientValue(record, field));
    }
    // Each distinct set and order of fields gives a different SQL text, and so a separate cached
    // statement.
    Run("INSERT OR REPLACE INTO patient (" + names + ") VALUES (" + marks + ")", values);
  }

  void ApplyDir(const journal::Record& record) {
    for (const journal::Field& field : record.fields) {
      if (field.key != "pt_key" && field.key != "path" && field.key != "active") {
        throw Failure{"ptdir record with unknown field '" + field.key + "'"};
      }
    }
    const Bound pt_key = Integer(record, "pt_key");
    const std::string* path = record.Find("path");
    if (!path) throw Failure{"ptdir record without path"};
    // Without an active field, the folder is stored as active, 1.
    const Bound active = record.Find("active") ? Integer(record, "active") : Bound{1, nullptr};
    // One value list serves both statements, so both take active, pt_key and path in that order.
    const std::vector<Bound> values = {active, pt_key, Bound{0, path}};
    // Updates first and inserts only when no row matched. For example, a second record with the
    // same pt_key and path and active=0 changes the existing row.
    if (Run("UPDATE ptdir SET active=? WHERE pt_key=? AND path=?", values) == 0) {
      Run("INSERT INTO ptdir (active, pt_key, path) VALUES (?,?,?)", values);
    }
  }

  void Close() {
    FinalizeStatements();
    if (db) sqlite3_close(db);
    db = nullptr;
  }
};

PatientDbBuilder::PatientDbBuilder(const std::string& output_folder)
    : impl_(std::make_unique<Impl>()) {
  impl_->folder = output_folder;
  impl_->part = base::JoinPath(output_folder, std::string(kDbName) + kPartSuffix);
}

PatientDbBuilder::~PatientDbBuilder() {
  // Close runs first, so the database file is no longer open when it is removed.
  impl_->Close();
  if (impl_->finished) return;
  // Reached whenever Finish did not succeed, including when Begin was never called.
  RemoveDbFiles(impl_->part);
  // A failed run leaves no output, not even the folder it made for it.
  if (impl_->made_folder) base::RemovePath(impl_->folder);
}

std::string PatientDbBuilder::DbPath() const { return base::JoinPath(impl_->folder, kDbName); }

bool PatientDbBuilder::Begin(std::string& error) {
  std::string create_error;
  // made_folder is set here, and only when it is set does the destructor remove the folder.
  if (!base::EnsureDirectories(impl_->folder, &create_error, &impl_->made_folder)) {
    error = "cannot create the output folder " + impl_->folder + ": " + create_error;
    return false;
  }
  // Clears a part file and its side files left by an earlier run, so the schema is created in a
  // fresh file.
  RemoveDbFiles(impl_->part);
  try {
    impl_->Check(sqlite3_open(impl_->part.c_str(), &impl_->db), "open " + impl_->part);
    impl_->Exec(patient_db::kSchemaSql);
    // One transaction spans every Apply call, so all records are written in a single commit.
    impl_->Exec("BEGIN");
    return true;
  } catch (const Failure& e) {
    error = e.text;
    return false;
  }
}

bool PatientDbBuilder::Apply(const journal::Record& record, std::string& error) {
  try {
    if (record.kind == journal::kPatientKind) {
      impl_->ApplyPatient(record);
    } else if (record.kind == journal::kDirKind) {
      impl_->ApplyDir(record);
    } else {
      throw Failure{"unknown record kind '" + record.kind + "'"};
    }
    return true;
  } catch (const Failure& e) {
    error = e.text;
    return false;
  }
}

bool PatientDbBuilder::Finish(std::string& error) {
  try {
    // After a failed COMMIT the builder stays unfinished, and the destructor removes the part
    // file.
    impl_->Exec("COMMIT");
  } catch (const Failure& e) {
    error = e.text;
    return false;
  }
  // Statements must be finalized before sqlite3_close; otherwise the close returns SQLITE_BUSY.
  impl_->FinalizeStatements();
  if (sqlite3_close(impl_->db) != SQLITE_OK) {
    error = std::string("closing the database failed: ") + sqlite3_errmsg(impl_->db);
    return false;
  }
  // db is cleared only after a successful close; after a failed close, the destructor's Close
  // tries again.
  impl_->db = nullptr;
  const std::string target = DbPath();
  // Removed before the rename, while no connection is open under either name.
  RemoveSideFiles(target);
  if (std::rename(impl_->part.c_str(), target.c_str()) != 0) {
    error = "cannot rename " + impl_->part + " to " + target;
    return false;
  }
  // Set last, so every earlier return leaves the cleanup to the destructor.
  impl_->finished = true;
  return true;
}

}  // namespace ingest
