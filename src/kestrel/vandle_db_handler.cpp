#include "kestrel/vandle_db_handler.h"

#include <exception>
#include <functional>
#include <stdexcept>

#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <sqlite3.h>

#include "base/code_page.h"
#include "base/file_util.h"
#include "base/log.h"
#include "base/path.h"
#include "kestrel/archive_rules.h"
#include "kestrel/dir_entries.h"
#include "kestrel/logging.h"
#include "kestrel/vandle_patient_row.h"

namespace kes {

namespace {

const char kPatientView[] = "v$internal_patient";
const char kDirView[] = "v$internal_ptdir";
const char kArchiveRootToken[] = "%AR%";

// The record's columns in record order, all but photo and active_path.
const char* const kPatientColumns[] = {
    "pt_key",         "ctime",     "guid",         "vnum",
    "patient_id",     "rivo_patient_id", "rivo_id", "insurance_number",
    "last_name",      "first_name", "middle_name", "prefix",
    "suffix",         "birth_date", "sex",         "pregnancy",
    "address",        "town",      "postal_code",  "cellular_phone",
    "home_phone",     "work_phone", "comments",    "email",
    "first_name_ideograms", "last_name_ideograms",
};

std::string BuildFindByDirSql() {
  const std::string view = kPatientView;
  const std::string dir_view = kDirView;
  std::string sql = "SELECT ";
  bool first = true;
  for (const char* column : kPatientColumns) {
    if (!first) sql += ", ";
    first = false;
    sql += view + "." + column;
  }
  sql += " FROM " + view + " LEFT JOIN " + dir_view + " ON " + view + ".pt_key=" + dir_view +
         ".pt_key WHERE vnum!=-1 AND " + dir_view + ".path=:path";
  return sql;
}

const std::string& FindByDirSql() {
  static const std::string sql = BuildFindByDirSql();
  return sql;
}

// Each live patient once: a patient with two active folder rows is still
// one patient, and rows with vnum -1 are no patients at all.
const char kCountSql[] =
    "SELECT COUNT(DISTINCT v$internal_patient.pt_key) FROM v$internal_patient"
    " LEFT JOIN v$internal_ptdir ON v$internal_patient.pt_key=v$internal_ptdir.pt_key"
    " WHERE v$internal_ptdir.active=1 AND v$internal_patient.vnum!=-1";

// Deleted patients and inactive folders count: a store that held patients
// once is no empty conversion.
const char kAnyRowSql[] =
    "SELECT EXISTS (SELECT 1 FROM v$internal_patient) OR EXISTS (SELECT 1 FROM v$internal_ptdir)";

const char kPhotoSql[] = "SELECT photo FROM v$internal_patient WHERE pt_key=:pt_key";

// Damage that the preparation's queries do not meet would show only at the
// folder whose rows lie there, taken for the machine's failure, and every
// later run would meet it again: the whole file is checked once, first.
void CheckWholeFile(soci::session& session) {
  std::string result;
  session << "PRAGMA quick_check(1)", soci::into(result);
  if (result != "ok") throw std::runtime_error("the file is damaged: " + result);
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Runs the statement and reads its first row, if any, then steps past its
// end: a statement left on a row would hold its read transaction, and every
// later statement would read that old snapshot from the cache, never
// noticing a file that can no longer be read.
bool ExecuteForOneRow(soci::statement& statement, const std::function<void()>& on_row) {
  statement.execute(false);
  if (!statement.fetch()) return false;
  on_row();
  while (statement.fetch()) {
  }
  return true;
}

// Whether `path` begins with the whole of `root`: "/x/Archive2/P7" holds the
// text "/x/Archive" but lies outside that folder.
bool StartsWithRoot(const std::string& path, const std::string& root) {
  if (root.empty() || path.compare(0, root.size(), root) != 0) return false;
  return path.size() == root.size() || IsSeparator(root.back()) ||
         IsSeparator(path[root.size()]);
}

}  // namespace

// The prepared statements and the variables bound to them. They live at
// fixed addresses for as long as the statements do.
struct VandlePatientDbHandler::Queries {
  explicit Queries(soci::session& session) : session(session) {}

  soci::session& session;

  std::string lookup_path;
  VandlePatient row;
  std::unique_ptr<soci::statement> find_by_dir;

  int count = 0;
  std::unique_ptr<soci::statement> count_patients;

  int photo_key = 0;
  std::unique_ptr<soci::blob> photo;
  soci::indicator photo_indicator = soci::i_null;
  std::unique_ptr<soci::statement> find_photo;
};

VandlePatientDbHandler::VandlePatientDbHandler(const std::string& db_path,
                                               const std::string& archive_root)
    : DataBaseHandler(db_path), archive_root_(archive_root) {
  LOG_INFO("VandlePatientDbHandler constructor, db_path_utf8:{}", db_path);
}

VandlePatientDbHandler::~VandlePatientDbHandler() { queries_.reset(); }

void VandlePatientDbHandler::BeforeClose() { queries_.reset(); }

bool VandlePatientDbHandler::Open() {
  kes::TrackMethodLog trace("kes::VandlePatientDbHandler::Open");
  queries_.reset();
  connection_ = std::make_shared<soci::session>();
  try {
    connection_->open(soci::sqlite3, "db=\"" + db_path_ + "\" timeout=2");
    *connection_ << "PRAGMA journal_mode=WAL";
    *connection_ << "PRAGMA foreign_keys=ON";
    CheckWholeFile(*connection_);

    auto queries = std::make_unique<Queries>(*connection_);
    queries->find_by_dir = std::make_unique<soci::statement>(
        (connection_->prepare << FindByDirSql(), soci::into(queries->row),
         soci::use(queries->lookup_path, "path")));
    queries->count_patients = std::make_unique<soci::statement>(
        (connection_->prepare << kCountSql, soci::into(queries->count)));
    // Run both once, so that a file without the views fails to open.
    queries->find_by_dir->execute(false);
    while (queries->find_by_dir->fetch()) {
    }
    ExecuteForOneRow(*queries->count_patients, [] {});
    queries_ = std::move(queries);
    return true;
  } catch (const std::exception& e) {
    LOG_ERROR("Open database failed! db_path:{}, error_msg:{}", db_path_, e.what());
    return false;
  }
}

std::string VandlePatientDbHandler::ToLookupPath(const std::wstring& patient_dir) const {
  const std::string path = base::WideToUtf8(patient_dir);
  if (!StartsWithRoot(path, archive_root_)) return path;
  std::string lookup = kArchiveRootToken;
  for (size_t i = archive_root_.size(); i < path.size(); ++i) {
    lookup += path[i] == '/' ? '\\' : path[i];
  }
  return lookup;
}

bool VandlePatientDbHandler::GetPatientsByDir(const std::wstring& patient_dir,
                                              std::vector<VandlePatient>& rows) {
  kes::TrackMethodLog trace("kes::VandlePatientDbHandler::GetPatientsByDir");
  try {
    if (!queries_) throw std::runtime_error("the database is not open");
    LOG_DEBUG("Find patient by dir SQL: {}.", FindByDirSql());
    queries_->lookup_path = ToLookupPath(patient_dir);
    queries_->find_by_dir->execute(false);
    while (queries_->find_by_dir->fetch()) rows.push_back(queries_->row);
    return true;
  } catch (const std::exception& e) {
    LOG_ERROR("Operate database failed. Error: {}.", e.what());
    read_failed_on_machine_ = IsMachineReadFailure(e);
    return false;
  }
}

bool VandlePatientDbHandler::ArePatientsSame(const std::vector<VandlePatient>& rows) {
  kes::TrackMethodLog trace("kes::VandlePatientDbHandler::ArePatientsSame");
  if (rows.size() < 2) return false;
  const VandlePatient& first = rows.front();
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].last_name != first.last_name || rows[i].first_name != first.first_name ||
        rows[i].birth_date != first.birth_date) {
      return false;
    }
  }
  return true;
}

int VandlePatientDbHandler::Validate(const std::wstring& patient_dir) {
  kes::TrackMethodLog trace("kes::VandlePatientDbHandler::Validate");
  read_failed_on_machine_ = false;
  std::vector<VandlePatient> rows;
  if (!GetPatientsByDir(patient_dir, rows)) {
    LOG_ERROR("Get patients by dir failed.");
    return 9;
  }
  if (rows.size() < 2) return 0;
  return ArePatientsSame(rows) ? 6 : 7;
}

int VandlePatientDbHandler::GetPatient(const std::wstring& patient_dir,
                                       VandlePatient& patient) {
  kes::TrackMethodLog trace("kes::VandlePatientDbHandler::GetPatient");
  read_failed_on_machine_ = false;
  std::vector<VandlePatient> rows;
  if (!GetPatientsByDir(patient_dir, rows)) {
    LOG_ERROR("Get patients by dir failed.");
    return 9;
  }
  if (rows.empty()) return 5;
  patient = rows.front();
  patient.active_path = base::WideToUtf8(patient_dir);
  patient.photo = GetPatientPhoto(patient.pt_key, patient_dir);
  if (read_failed_on_machine_) return 9;
  if (rows.size() == 1) return 0;
  return ArePatientsSame(rows) ? 6 : 7;
}

int VandlePatientDbHandler::TrqVersion() {
  if (trq_version_ < 0) trq_version_ = GetTrqVersion(base::Utf8ToWide(archive_root_));
  return trq_version_;
}

std::string VandlePatientDbHandler::GetPatientPhoto(int pt_key,
                                                    const std::wstring& patient_dir) {
  kes::TrackMethodLog trace("kes::VandlePatientDbHandler::GetPatientPhoto");
  switch (TrqVersion()) {
    case kTrq7: {
      std::wstring photo;
      if (ResolveExistingFixedName(patient_dir, L"PQPAT.JPG", photo)) {
        return base::WideToUtf8(photo);
      }
      // A run stopped after it moved the photo into the folder's data
      // folder left it there. The folder's listing tells whether there is
      // one, so most folders cost no further look.
      std::wstring data_dir;
      if (ResolveExistingFixedName(patient_dir, kPatientDataFolder, data_dir) &&
          ResolveExistingFixedName(data_dir, L"PQPAT.JPG", photo)) {
        return base::WideToUtf8(photo);
      }
      return "";
    }
    case kTrq8: {
      std::string name;
      if (!FindPatientPhotoName(pt_key, name)) {
        LOG_ERROR("Get the photo of patient({}) from db failed!", pt_key);
        return "";
      }
      if (name.empty()) return "";
      if (!IsBareFileName(name)) {
        // A name that leaves the photo folder would make the migrator move
        // some other file into the patient's data folder.
        LOG_WARN("Invalid photo name of patient({}), no photo taken. Name: {}.", pt_key, name);
        return "";
      }
      std::wstring photo_dir = ResolveFixedName(patient_dir, kTrqDataFolder);
      photo_dir = ResolveFixedName(ResolveFixedName(photo_dir, L".version_4.4"), L".pt");
      const std::string photo = base::JoinPath(base::WideToUtf8(photo_dir), name);
      // Where a run stopped after moving it left it.
      const std::string moved = base::JoinPath(
          base::WideToUtf8(ResolveFixedName(patient_dir, kPatientDataFolder)), name);
      if (!base::PathExists(photo) && base::PathExists(moved)) return moved;
      return photo;
    }
    default:
      return "";
  }
}

bool VandlePatientDbHandler::FindPatientPhotoName(int pt_key, std::string& name) {
  kes::TrackMethodLog trace("kes::VandlePatientDbHandler::FindPatientPhotoName");
  try {
    if (!queries_) throw std::runtime_error("the database is not open");
    Queries& q = *queries_;
    if (!q.find_photo) {
      q.photo = std::make_unique<soci::blob>(q.session);
      q.find_photo = std::make_unique<soci::statement>(
          (q.session.prepare << kPhotoSql, soci::into(*q.photo, q.photo_indicator),
           soci::use(q.photo_key, "pt_key")));
    }
    q.photo_key = pt_key;
    q.photo_indicator = soci::i_null;
    ExecuteForOneRow(*q.find_photo, [&q, &name] {
      if (q.photo_indicator == soci::i_null) return;
      // The whole value, whatever its length.
      std::string value(q.photo->get_len(), '\0');
      if (!value.empty()) q.photo->read(0, &value[0], value.size());
      name = value;
    });
    return true;
  } catch (const std::exception& e) {
    LOG_ERROR("Operator database failed. Error: {}.", e.what());
    read_failed_on_machine_ = IsMachineReadFailure(e);
    return false;
  }
}

bool VandlePatientDbHandler::GetPatientTotalNumber(int& count) {
  kes::TrackMethodLog trace("kes::VandlePatientDbHandler::GetPatientTotalNumber");
  count = 0;
  try {
    if (!queries_) throw std::runtime_error("the database is not open");
    queries_->count = 0;
    ExecuteForOneRow(*queries_->count_patients, [] {});
    count = queries_->count;
    return true;
  } catch (const std::exception& e) {
    LOG_ERROR("Operate database failed. Error: {}.", e.what());
    return false;
  }
}

bool VandlePatientDbHandler::HoldsAnyRow(bool& any) {
  kes::TrackMethodLog trace("kes::VandlePatientDbHandler::HoldsAnyRow");
  any = false;
  try {
    if (!queries_) throw std::runtime_error("the database is not open");
    int found = 0;
    *connection_ << kAnyRowSql, soci::into(found);
    any = found != 0;
    return true;
  } catch (const std::exception& e) {
    LOG_ERROR("Operate database failed. Error: {}.", e.what());
    return false;
  }
}

bool IsMachineReadFailure(const std::exception& error) {
  const auto* sqlite = dynamic_cast<const soci::sqlite3_soci_error*>(&error);
  if (sqlite == nullptr) return false;
  switch (sqlite->result() & 0xFF) {
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    // The file was whole when it was opened (Open checks it): damage met
    // later came from the disk or from someone else, never from a row.
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return true;
    default:
      return false;
  }
}

bool IsBareFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

}  // namespace kes
