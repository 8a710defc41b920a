#include "kestrel/support/legacy_patient_db.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include <sqlite3.h>

#include "patient_db/patient_db_schema.h"

namespace testing_support {

namespace {

const char kInsertPatient[] =
    "INSERT INTO patient VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
const char kInsertDir[] = "INSERT INTO ptdir (pt_key, path, active) VALUES (?,?,?)";

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

void Check(sqlite3* db, int rc, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
  }
}

Statement Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  Check(db, sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), sql);
  return Statement(statement);
}

void BindText(sqlite3_stmt* statement, int index, const NullableText& value) {
  if (value) {
    sqlite3_bind_text(statement, index, value->data(), static_cast<int>(value->size()),
                      SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_null(statement, index);
  }
}

void BindPatient(sqlite3_stmt* statement, const LegacyPatientRow& row) {
  int i = 1;
  sqlite3_bind_int(statement, i++, row.pt_key);
  BindText(statement, i++, row.ctime);
  BindText(statement, i++, row.guid);
  if (row.vnum) {
    sqlite3_bind_int(statement, i++, *row.vnum);
  } else {
    sqlite3_bind_null(statement, i++);
  }
  for (const NullableText* text :
       {&row.patient_id, &row.rivo_patient_id, &row.rivo_id, &row.insurance_number,
        &row.last_name, &row.first_name, &row.middle_name, &row.prefix, &row.suffix,
        &row.birth_date, &row.sex, &row.pregnancy, &row.address, &row.town, &row.postal_code,
        &row.cellular_phone, &row.home_phone, &row.work_phone, &row.comments, &row.email,
        &row.first_name_ideograms, &row.last_name_ideograms}) {
    BindText(statement, i++, *text);
  }
  if (row.photo) {
    sqlite3_bind_blob(statement, i, row.photo->data(), static_cast<int>(row.photo->size()),
                      SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_null(statement, i);
  }
}

void Run(sqlite3* db, sqlite3_stmt* statement) {
  Check(db, sqlite3_step(statement), "insert");
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
}

}  // namespace

LegacyPatientRow MakeLegacyPatient(int pt_key, const std::string& patient_id,
                                   const std::string& last_name, const std::string& first_name,
                                   const std::string& birth_date) {
  LegacyPatientRow row;
  row.pt_key = pt_key;
  row.ctime = std::string("2015-03-04 05:06:07");
  row.guid = "guid-" + std::to_string(pt_key);
  row.vnum = 1;
  row.patient_id = patient_id;
  row.last_name = last_name;
  row.first_name = first_name;
  row.birth_date = birth_date;
  row.sex = std::string("female");
  row.pregnancy = std::string("not pregnant");
  return row;
}

std::string LegacyDirPath(const std::string& relative) {
  std::string path = "%AR%\\" + relative;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

struct LegacyPatientDbWriter::Impl {
  Db db;
  Statement insert_patient;
  Statement insert_dir;
};

LegacyPatientDbWriter::LegacyPatientDbWriter(const std::string& db_path)
    : impl_(std::make_unique<Impl>()) {
  std::remove(db_path.c_str());
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open(db_path.c_str(), &raw);
  impl_->db.reset(raw);
  sqlite3* db = impl_->db.get();
  Check(db, rc, "open");
  Check(db, sqlite3_exec(db, patient_db::kSchemaSql, nullptr, nullptr, nullptr), "schema");
  Check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), "begin");
  impl_->insert_patient = Prepare(db, kInsertPatient);
  impl_->insert_dir = Prepare(db, kInsertDir);
}

LegacyPatientDbWriter::~LegacyPatientDbWriter() = default;

void LegacyPatientDbWriter::Add(const LegacyPatientRow& row) {
  BindPatient(impl_->insert_patient.get(), row);
  Run(impl_->db.get(), impl_->insert_patient.get());
}

void LegacyPatientDbWriter::Add(const LegacyDirRow& row) {
  sqlite3_stmt* insert = impl_->insert_dir.get();
  sqlite3_bind_int(insert, 1, row.pt_key);
  sqlite3_bind_text(insert, 2, row.path.data(), static_cast<int>(row.path.size()),
                    SQLITE_TRANSIENT);
  sqlite3_bind_int(insert, 3, row.active);
  Run(impl_->db.get(), insert);
}

void LegacyPatientDbWriter::Commit() {
  sqlite3* db = impl_->db.get();
  Check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "commit");
}

void WriteLegacyPatientDb(const std::string& db_path, const std::vector<LegacyPatientRow>& patients,
                          const std::vector<LegacyDirRow>& dirs) {
  LegacyPatientDbWriter writer(db_path);
  for (const LegacyPatientRow& row : patients) writer.Add(row);
  for (const LegacyDirRow& row : dirs) writer.Add(row);
  writer.Commit();
}

void CutInHalf(const std::string& db_path) {
  std::ifstream in(db_path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::ofstream out(db_path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
  if (!out.flush()) throw std::runtime_error("cannot cut " + db_path);
}

void MiscountFreeBytes(const std::string& db_path) {
  int64_t page = 0;
  int64_t page_size = 0;
  {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open(db_path.c_str(), &raw);
    Db db(raw);
    Check(db.get(), rc, "open");
    Statement root = Prepare(db.get(), "SELECT rootpage FROM sqlite_master WHERE name='patient'");
    Check(db.get(), sqlite3_step(root.get()), "root page");
    page = sqlite3_column_int64(root.get(), 0);
    Statement size = Prepare(db.get(), "PRAGMA page_size");
    Check(db.get(), sqlite3_step(size.get()), "page size");
    page_size = sqlite3_column_int64(size.get(), 0);
  }
  // The page header's count of fragmented free bytes, its eighth byte.
  const std::streamoff at = (page - 1) * page_size + 7;
  std::fstream file(db_path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekg(at);
  const int count = file.get();
  file.seekp(at);
  file.put(static_cast<char>(count + 1));
  if (!file.flush()) throw std::runtime_error("cannot damage " + db_path);
}

}  // namespace testing_support
