#include "jrn_ingest_tool/patient_db_builder.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "base/code_page.h"
#include "base/file_util.h"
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

struct Failure {
  std::string text;
};

bool ParseInt32(const std::string& text, int& value) {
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

void RemoveSideFiles(const std::string& db) {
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
  bool finished = false;

  void Check(int rc, const std::string& what) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
      throw Failure{what + ": " + sqlite3_errmsg(db)};
    }
  }

  void Exec(const std::string& sql) {
    Check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), sql);
  }

  // Runs `sql` with the values bound in order; a null value binds NULL.
  int Run(const std::string& sql, const std::vector<const std::string*>& values,
          const std::vector<bool>& as_int, const std::vector<bool>& as_blob) {
    sqlite3_stmt* statement = nullptr;
    Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), sql);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(statement, sqlite3_finalize);
    for (size_t i = 0; i < values.size(); ++i) {
      const int index = static_cast<int>(i + 1);
      const std::string* value = values[i];
      if (!value) {
        sqlite3_bind_null(statement, index);
      } else if (as_int[i]) {
        int number = 0;
        ParseInt32(*value, number);
        sqlite3_bind_int(statement, index, number);
      } else if (as_blob[i]) {
        sqlite3_bind_blob(statement, index, value->data(), static_cast<int>(value->size()),
                          SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_text(statement, index, value->data(), static_cast<int>(value->size()),
                          SQLITE_TRANSIENT);
      }
    }
    Check(sqlite3_step(statement), sql);
    return sqlite3_changes(db);
  }

  void ApplyPatient(const journal::Record& record) {
    RequireInt(record, "pt_key");
    const std::vector<std::string>& columns = patient_db::PatientColumns();
    std::string names;
    std::string marks;
    std::vector<const std::string*> values;
    std::vector<bool> as_int;
    std::vector<bool> as_blob;
    for (const journal::Field& field : record.fields) {
      if (std::find(columns.begin(), columns.end(), field.key) == columns.end()) {
        throw Failure{"patient record with unknown field '" + field.key + "'"};
      }
      const bool integer = field.key == "pt_key" || field.key == "vnum";
      if (integer) RequireInt(record, field.key);
      names += (names.empty() ? "" : ",") + field.key;
      marks += marks.empty() ? "?" : ",?";
      values.push_back(&field.value);
      as_int.push_back(integer);
      as_blob.push_back(field.key == "photo");
    }
    Run("INSERT OR REPLACE INTO patient (" + names + ") VALUES (" + marks + ")", values, as_int,
        as_blob);
  }

  void ApplyDir(const journal::Record& record) {
    for (const journal::Field& field : record.fields) {
      if (field.key != "pt_key" && field.key != "path" && field.key != "active") {
        throw Failure{"ptdir record with unknown field '" + field.key + "'"};
      }
    }
    RequireInt(record, "pt_key");
    const std::string* path = record.Find("path");
    if (!path) throw Failure{"ptdir record without path"};
    static const std::string kActive = "1";
    const std::string* active = record.Find("active");
    if (active) {
      RequireInt(record, "active");
    } else {
      active = &kActive;
    }
    const std::vector<const std::string*> values = {active, record.Find("pt_key"), path};
    const std::vector<bool> as_int = {true, true, false};
    const std::vector<bool> no_blob(3, false);
    if (Run("UPDATE ptdir SET active=? WHERE pt_key=? AND path=?", values, as_int, no_blob) == 0) {
      Run("INSERT INTO ptdir (active, pt_key, path) VALUES (?,?,?)", values, as_int, no_blob);
    }
  }

  void Close() {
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
  impl_->Close();
  if (!impl_->finished) RemoveDbFiles(impl_->part);
}

std::string PatientDbBuilder::DbPath() const { return base::JoinPath(impl_->folder, kDbName); }

bool PatientDbBuilder::Begin(std::string& error) {
  std::string create_error;
  if (!base::IsDirectory(base::Utf8ToWide(impl_->folder)) &&
      !base::CreateDirectories(impl_->folder, &create_error)) {
    error = "cannot create the output folder " + impl_->folder + ": " + create_error;
    return false;
  }
  RemoveDbFiles(impl_->part);
  try {
    impl_->Check(sqlite3_open(impl_->part.c_str(), &impl_->db), "open " + impl_->part);
    impl_->Exec(patient_db::kSchemaSql);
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
    impl_->Exec("COMMIT");
  } catch (const Failure& e) {
    error = e.text;
    return false;
  }
  if (sqlite3_close(impl_->db) != SQLITE_OK) {
    error = std::string("closing the database failed: ") + sqlite3_errmsg(impl_->db);
    return false;
  }
  impl_->db = nullptr;
  const std::string target = DbPath();
  RemoveSideFiles(target);
  if (std::rename(impl_->part.c_str(), target.c_str()) != 0) {
    error = "cannot rename " + impl_->part + " to " + target;
    return false;
  }
  impl_->finished = true;
  return true;
}

}  // namespace ingest
