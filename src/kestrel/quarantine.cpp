#include "kestrel/quarantine.h"

#include <stdexcept>

#include <json/value.h>

#include "base/code_page.h"
#include "base/json_util.h"
#include "base/log.h"
#include "base/path.h"
#include "base/time_util.h"
#include "database/repair_history.h"
#include "database/repair_history_dao.h"
#include "database/repo_uid_file.h"
#include "database/session_factory.h"
#include "kestrel/logging.h"

namespace kes {

namespace {

const char kMigrationDatabase[] = "Migration";
constexpr size_t kPoolSize = 1;

}  // namespace

Quarantine::Quarantine(const std::string& server_name, const std::wstring& archive_root)
    : DataBaseHandler(server_name), archive_root_(archive_root) {
  if (!Open()) throw std::runtime_error("Open DB Failed");
}

Quarantine::~Quarantine() = default;

bool Quarantine::Open() {
  kes::TrackMethodLog trace("kes::Quarantine::Open");
  if (!ReadRepoUid(archive_root_, repo_uid_) || repo_uid_.empty()) {
    LOG_ERROR("Get repo uid failed.");
    return false;
  }
  if (database::SessionFactory::Instance()->Init(kPoolSize, base::Utf8ToWide(db_path_),
                                                 kMigrationDatabase)) {
    return true;
  }
  LOG_FATAL("Failed to connect migration DB.");
  return false;
}

database::RepairHistory Quarantine::MakeRow(const std::wstring& patient_dir,
                                            const database::Patient* patient, int code) const {
  database::RepairHistory history;
  history.id = 0;
  history.patient_dir =
      base::RebasePath(patient_dir, archive_root_, database::kImageRepoPlaceholder);
  history.qora_repo_uid = repo_uid_;
  history.status = code;
  history.patient_info = PatientToJson(patient);
  return history;
}

int Quarantine::Insert(const database::RepairHistory& history) {
  database::RepairHistoryDao dao(kMigrationDatabase);
  int new_id = 0;
  if (!dao.Create(history, new_id, &failed_on_server_) || new_id == 0) {
    // The folder is named so that a missing history row can be found.
    LOG_ERROR("Create history failed. patient_dir: {}.", base::WideToUtf8(history.patient_dir));
    return 0;
  }
  return new_id;
}

int Quarantine::FindSame(const database::RepairHistory& history) {
  int id = 0;
  if (!database::RepairHistoryDao(kMigrationDatabase).FindSame(history, id)) return 0;
  if (id != 0) {
    LOG_INFO("History row {} of an earlier run names {} already.", id,
             base::WideToUtf8(history.patient_dir));
  }
  return id;
}

bool Quarantine::HandleMoving(const std::wstring& patient_dir, const std::wstring& target,
                              const database::Patient* patient, int code) {
  kes::TrackMethodLog trace("kes::Quarantine::HandleMoving");
  failed_on_server_ = false;
  // The target is free, so a row naming it is that of a move that never
  // happened: the run that wrote it was stopped in between. A row naming
  // the folder where it is, with this outcome, is that of a move that
  // failed: every rerun would fail it again.
  moving_row_names_ = target;
  moving_row_id_ = FindSame(MakeRow(target, patient, code));
  if (moving_row_id_ == 0) {
    moving_row_names_ = patient_dir;
    moving_row_id_ = FindSame(MakeRow(patient_dir, patient, code));
  }
  if (moving_row_id_ == 0) {
    moving_row_names_ = target;
    moving_row_id_ = Insert(MakeRow(target, patient, code));
  }
  return moving_row_id_ != 0;
}

bool Quarantine::Handle(const std::wstring& patient_dir, const database::Patient* patient,
                        int code) {
  kes::TrackMethodLog trace("kes::Quarantine::Handle");
  const std::wstring named = moving_row_names_;
  const int id = moving_row_id_;
  moving_row_names_.clear();
  moving_row_id_ = 0;
  if (id != 0) {
    if (patient_dir == named) return true;  // the row names the folder already
    const std::wstring stored =
        base::RebasePath(patient_dir, archive_root_, database::kImageRepoPlaceholder);
    if (database::RepairHistoryDao(kMigrationDatabase)
            .UpdatePatientDir(id, stored, &failed_on_server_)) {
      return true;
    }
    LOG_ERROR("Correct history row {} to patient_dir {} failed.", id, base::WideToUtf8(stored));
    return false;
  }
  return Insert(MakeRow(patient_dir, patient, code)) != 0;
}

bool Quarantine::HandleUnlessRecorded(const std::wstring& patient_dir,
                                      const database::Patient* patient, int code) {
  kes::TrackMethodLog trace("kes::Quarantine::HandleUnlessRecorded");
  const database::RepairHistory history = MakeRow(patient_dir, patient, code);
  int id = 0;
  if (!database::RepairHistoryDao(kMigrationDatabase)
           .FindWithStatus(history.patient_dir, history.qora_repo_uid, history.status, id,
                           &failed_on_server_)) {
    LOG_ERROR("Look up history failed. patient_dir: {}.", base::WideToUtf8(history.patient_dir));
    return false;
  }
  if (id != 0) return true;
  if (Insert(history) == 0) return false;
  LOG_INFO("Wrote the history row an interrupted run left out. patient_dir: {}.",
           base::WideToUtf8(history.patient_dir));
  return true;
}

bool ReadRepoUid(const std::wstring& archive_root, std::wstring& uid) {
  return database::ReadRepoUidFile(archive_root, uid) == database::RepoUidRead::kOk;
}

boost::optional<std::wstring> PatientToJson(const database::Patient* patient) {
  if (patient == nullptr) return boost::none;
  Json::Value summary(Json::objectValue);
  summary["lastName"] = base::WideToUtf8(patient->last_name);
  summary["firstName"] = base::WideToUtf8(patient->first_name);
  std::string birth_date;
  if (patient->birth_date && !base::DateToString(*patient->birth_date, birth_date, nullptr)) {
    birth_date.clear();
  }
  summary["birthDate"] = birth_date;
  std::string text;
  base::JsonToString(summary, text);
  return base::Utf8ToWide(text);
}

}  // namespace kes
