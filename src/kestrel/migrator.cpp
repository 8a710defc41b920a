/*
 * Runs the migration over an archive. GetPatientDirs collects candidate folders from the root and
 * from bucket folders, and Run hands each one to HandlePatientDir. An exception there is caught,
 * so the walk goes on, and a progress line is printed. A folder already registered is only
 * reported, and perhaps given its missing history row if an interrupted run created it. Any other
 * folder is listed and its patient read from the legacy journal or from "FILEDATA.TXT". Its photo
 * is then moved and the patient created, with the photo moved back if that fails. The outcome goes
 * to the quarantine handler and the reporter. Bad data sends a folder to quarantine, while machine
 * or server failures leave it in place and add to unfinished_folders_. All four handlers must be
 * set before Run, which checks IsReady.
 */
#include "kestrel/migrator.h"

#include <chrono>
#include <ctime>
#include <exception>
#include <iostream>

#include "base/code_page.h"
#include "base/file_util.h"
#include "base/log.h"
#include "base/path.h"
#include "database/repair_status.h"
#include "kestrel/archive_rules.h"
#include "kestrel/console_line.h"
#include "kestrel/dir_entries.h"
#include "kestrel/kill_point.h"
#include "kestrel/logging.h"
#include "kestrel/patient_convert.h"
#include "kestrel/patient_file.h"
#include "platform/contained_file.h"

namespace kes {

namespace {

const wchar_t kDbBackupFolder[] = L"DBBackup";
const wchar_t kQuarantineFolder[] = L"Quarantine";
// The number of tries handed to RenameWithRetry for one quarantine move.
constexpr int kQuarantineRenameTries = 10;
// A flush costs a write per folder; the eye needs only a few a second.
constexpr std::chrono::milliseconds kProgressShowInterval(100);

std::string U8(const std::wstring& text) { return base::WideToUtf8(text); }

// A folder that cannot be migrated as it stands (not a patient folder, it
// cannot be listed, or its name does not decode) is not skipped in
// silence: the report names it.
void ReportInvalidFolder(Reporter& reporter, const std::wstring& folder) {
  // The folder is reported with no patient and the InvalidDirectory code.
  reporter.Report(folder, nullptr, database::InvalidDirectory);
}

}  // namespace

Migrator::Migrator(const std::wstring& archive_root, const std::wstring& quarantine_dir,
                   int data_type)
    : archive_root_(archive_root), quarantine_dir_(quarantine_dir), data_type_(data_type) {}

Migrator::~Migrator() = default;

void Migrator::SetCreator(std::shared_ptr<PatientCreator> creator) {
  creator_ = std::move(creator);
}

void Migrator::SetValidator(std::shared_ptr<PatientValidator> validator) {
  validator_ = std::move(validator);
}

void Migrator::SetQuarantineHandler(std::shared_ptr<QuarantineHandler> quarantine_handler) {
  quarantine_handler_ = std::move(quarantine_handler);
}

void Migrator::SetReporter(std::shared_ptr<Reporter> reporter) {
  reporter_ = std::move(reporter);
}

// A start of 0 together with a negative id means no interrupted run, as interrupted_run() reads
// them.
void Migrator::SetInterruptedRun(int64_t started, int64_t highest_patient_id) {
  interrupted_run_start_ = started;
  interrupted_highest_patient_id_ = highest_patient_id;
}

bool Migrator::IsReady() {
  kes::TrackMethodLog trace("kes::Migrator::IsReady");
  // Only a data type of 0 fails here. Another unknown value passes, and HandlePatientDir then logs
  // it per folder and reads no patient.
  if (!creator_ || !validator_ || !quarantine_handler_ || !reporter_ || data_type_ == 0) {
    return false;
  }
  // The root must be a folder, not merely exist.
  if (GetEntryType(archive_root_) == EntryType::kFolder) return true;
  LOG_ERROR("Archive root not existed, path:{}", U8(archive_root_));
  return false;
}

bool Migrator::Run() {
  kes::TrackMethodLog trace("kes::Migrator::Run");
  if (!IsReady()) return false;
  std::vector<std::wstring> dirs;
  // Only an unlistable root fails the run. A bucket that cannot be listed is counted as unfinished
  // instead.
  if (!GetPatientDirs(dirs)) return false;
  const size_t total = dirs.size();
  size_t n = 0;
  auto shown = std::chrono::steady_clock::now();
  for (const std::wstring& dir : dirs) {
    // One folder's failure, whatever it is, never stops the walk.
    try {
      HandlePatientDir(dir);
    } catch (const std::exception& e) {
      LOG_ERROR("Handle patient DIR failed. path:{}. Error: {}.", U8(dir), e.what());
    }
    KES_KILL_POINT("folder_handled");
    // "\r" rewrites the same console line each time. The counter also moves on for a folder whose
    // handling threw.
    std::cout << "\r" << ++n << "/" << total << " folder(s) processed";
    LeaveConsoleLineOpen();
    const auto now = std::chrono::steady_clock::now();
    // The flush happens when 100 ms have passed or at the last folder. For 1000 folders handled in
    // 2 s, that gives about 20 flushes plus the final one, so the last count always shows.
    if (n == total || now - shown >= kProgressShowInterval) {
      std::cout << std::flush;
      shown = now;
    }
  }
  // Unfinished folders do not turn the run into a failure. The caller reads unfinished_folders().
  if (unfinished_folders_ > 0) {
    LOG_ERROR("{} patient DIR(s) not finished; the migration must run again.",
              unfinished_folders_);
  }
  return true;
}

bool Migrator::GetPatientDirs(std::vector<std::wstring>& dirs) {
  std::vector<DirEntry> entries;
  std::string error;
  if (!ListDirEntries(archive_root_, entries, &error)) {
    // Patients not listed would be neither migrated nor reported.
    LOG_ERROR("List archive root failed. path:{}. Error: {}.", U8(archive_root_), error);
    ReportInvalidFolder(*reporter_, archive_root_);
    return false;
  }
  // The checks run in order and the first match decides. Undecodable names are reported before the
  // reserved names are compared. The outside-link test comes before the bucket test, so a linked
  // bucket is never walked.
  for (const DirEntry& entry : entries) {
    const std::string path = U8(entry.path);
    LOG_DEBUG("Handle L1 start. path:{}.", path);
    if (entry.type != EntryType::kFolder) {
      LOG_DEBUG("Handle L1 end. path:{}. Not DIR.", path);
    } else if (MatchesName(kHiddenNamePattern, entry.name)) {
      LOG_DEBUG("Handle L1 end. path:{}, ignore folder(.*).", path);
    } else if (!entry.name_decoded) {
      ReportInvalidFolder(*reporter_, entry.path);
      LOG_ERROR("Handle L1 end. path:{}. The name is not valid UTF-8.", path);
    } else if (entry.name == kDbBackupFolder || entry.name == kQuarantineFolder) {
      LOG_DEBUG("Handle L1 end. Ignore folder: {}.", path);
    } else if (RefusedAsLinkOutside(entry)) {
      LOG_DEBUG("Handle L1 end. path:{}. A link out of the archive.", path);
    } else if (MatchesName(kBucketFolderPattern, entry.name)) {
      CollectBucket(entry.path, dirs);
      LOG_DEBUG("Handle L1 end. path:{}.", path);
    } else if (IsQoraPatientFolder(entry.path)) {
      dirs.push_back(entry.path);
      LOG_DEBUG("Handle L1 end. path:{}.", path);
    } else {
      ReportInvalidFolder(*reporter_, entry.path);
      LOG_DEBUG("Handle L1 end. path:{}. Incompatible patient dir", path);
    }
  }
  return true;
}

void Migrator::CollectBucket(const std::wstring& bucket, std::vector<std::wstring>& dirs) {
  std::vector<DirEntry> entries;
  std::string error;
  // The bucket counts as one unfinished folder and the run goes on.
  if (!ListDirEntries(bucket, entries, &error)) {
    LOG_ERROR("List bucket folder failed. path:{}. Error: {}.", U8(bucket), error);
    ReportInvalidFolder(*reporter_, bucket);
    NoteUnfinished(bucket, "The bucket could not be listed.");
  }
  for (const DirEntry& entry : entries) {
    const std::string path = U8(entry.path);
    LOG_DEBUG("Handle L2 start. path:{}.", path);
    // Inside a bucket, names are not matched against patterns and folders are not tested as
    // patient folders. Every decodable folder that does not link outside is handed to
    // HandlePatientDir, which sorts it out. Non-folders are only logged.
    if (entry.type == EntryType::kFolder && !entry.name_decoded) {
      ReportInvalidFolder(*reporter_, entry.path);
      LOG_ERROR("Handle L2 end. path:{}. The name is not valid UTF-8.", path);
    } else if (entry.type == EntryType::kFolder && RefusedAsLinkOutside(entry)) {
      LOG_DEBUG("Handle L2 end. path:{}. A link out of the archive.", path);
    } else if (entry.type == EntryType::kFolder) {
      dirs.push_back(entry.path);
      LOG_DEBUG("Handle L2 end. path:{}.", path);
    } else {
      LOG_DEBUG("Not DIR. path:{}.", path);
    }
  }
}

bool Migrator::RefusedAsLinkOutside(const DirEntry& entry) {
  std::string target;
  // Only link entries are resolved. `target` is filled for the warning.
  if (!entry.link || platform::LocatePath(U8(archive_root_), U8(entry.path), &target) !=
                         platform::PathPlace::kOutside) {
    return false;
  }
  ReportInvalidFolder(*reporter_, entry.path);
  LOG_WARN("Folder not handled: a link to {}, outside the archive. path:{}.", target,
           U8(entry.path));
  return true;
}

void Migrator::DropPhotoOutside(std::wstring& photo) const {
  std::string target;
  // An empty photo, or one that resolves inside the archive, stays as it is.
  if (photo.empty() ||
      platform::LocatePath(U8(archive_root_), U8(photo), &target) != platform::PathPlace::kOutside) {
    return;
  }
  LOG_WARN("Photo not taken: it lies in {}, outside the archive. path:{}.", target, U8(photo));
  photo.clear();
}

void Migrator::RecordInterruptedRegistration(const std::wstring& patient_dir) {
  database::Patient patient;
  switch (creator_->GetRegisteredPatient(patient_dir, patient)) {
    case PatientDirLookup::kNotRegistered:
      return;
    // Without the patient, RegisteredByInterruptedRun cannot decide, so the folder is left for a
    // later run.
    case PatientDirLookup::kFailed:
      // Whether its history row is missing stays unknown.
      NoteUnfinished(patient_dir, "Its registered patient could not be read.");
      return;
    case PatientDirLookup::kRegistered:
      break;
  }
  if (!RegisteredByInterruptedRun(patient)) return;
  // With Ok, the handler is asked to write the row only when the folder has none. Being recorded,
  // the outcome is never a server failure here.
  const bool recorded = quarantine_handler_->HandleUnlessRecorded(patient_dir, &patient, database::Ok);
  NoteOutcome(patient_dir, recorded, false);
}

bool Migrator::RegisteredByInterruptedRun(const database::Patient& patient) const {
  // Ids only grow: every patient the interrupted runs registered has an id
  // above the highest one before their first insert.
  if (interrupted_highest_patient_id_ >= 0) return patient.id > interrupted_highest_patient_id_;
  // An earlier version's mark: a patient read from "FILEDATA.TXT" is
  // created at the time of the run (one read from the journal keeps its
  // legacy creation time, which this cannot tell).
  std::tm created = patient.create_time;
  created.tm_isdst = -1;  // the stored time is local; let the system say whether DST held
  // mktime reads the stored local time. A patient created at or after the run's start counts as
  // registered by it.
  return std::mktime(&created) >= interrupted_run_start_;
}

void Migrator::HandlePatientDir(const std::wstring& patient_dir) {
  kes::TrackMethodLog trace("kes::Migrator::HandlePatientDir");
  const std::string path = U8(patient_dir);
  switch (creator_->LookUpPatientDir(patient_dir)) {
    case PatientDirLookup::kRegistered:
      LOG_WARN("No need migrate lumaro patient. path:{}.", path);
      // A missing history row is written before the folder is reported as already existing.
      if (interrupted_run()) RecordInterruptedRegistration(patient_dir);
      reporter_->Report(patient_dir, nullptr, database::AlreadyExists);
      return;
    case PatientDirLookup::kFailed:
      // The folder may be registered already: it stays where it is, without
      // a history row, for the next run; its report line says why.
      reporter_->Report(patient_dir, nullptr, database::DatabaseError);
      // A failed lookup is not quarantined, because the folder may already belong to a registered
      // patient.
      NoteUnfinished(patient_dir, "Its registration could not be looked up.");
      LOG_WARN("Handle patient DIR end. path:{}, code:{}. Find patient dir failed.", path,
               static_cast<int>(database::DatabaseError));
      return;
    case PatientDirLookup::kNotRegistered:
      break;
  }

  // Nothing is known about a folder that cannot be listed: it is neither
  // empty nor broken, so it is reported and left where it is.
  std::vector<DirEntry> entries;
  std::string error;
  // A listing failure leaves the folder where it is and counts it as unfinished.
  if (!ListDirEntries(patient_dir, entries, &error)) {
    LOG_ERROR("Handle patient DIR end. path:{}. Cannot list the folder. Error: {}.", path, error);
    ReportInvalidFolder(*reporter_, patient_dir);
    NoteUnfinished(patient_dir, "It could not be listed.");
    return;
  }

  database::Patient patient;
  bool have_patient = false;
  if (data_type_ == Journal) {
    have_patient = ReadJournalPatient(patient_dir, entries, patient);
  } else if (data_type_ == FileData) {
    have_patient = ReadFileDataPatient(patient_dir, entries, patient);
  } else {
    LOG_ERROR("Handle patient DIR end. path:{}. Unknown data type.", path);
  }
  // Each reader has already reported, quarantined or left a folder it returns false for.
  if (!have_patient) return;

  // An outside photo is cleared before the move, so it is never moved.
  DropPhotoOutside(patient.photo);
  const std::wstring original_photo = patient.photo;
  patient.photo = MigratePatientPhoto(patient_dir, original_photo);
  const std::wstring moved_photo = patient.photo;
  // The point is reached only when the photo actually moved.
  if (moved_photo != original_photo) KES_KILL_POINT("photo_moved");

  const int code = creator_->Create(patient, patient_dir);
  KES_KILL_POINT("patient_inserted");
  // The photo goes back only when creation failed, so a later run finds it in its legacy place.
  if (code != database::Ok) RestorePatientPhoto(moved_photo, original_photo, patient);

  // The history row is written after creation and under the same code. Its result feeds
  // NoteOutcome.
  const bool recorded = quarantine_handler_->Handle(patient_dir, &patient, code);
  reporter_->Report(patient_dir, &patient, code);
  // A DatabaseError, or any failure the creator blames on the server, counts the folder as
  // unfinished.
  NoteOutcome(patient_dir, recorded,
              code == database::DatabaseError ||
                  (code != database::Ok && creator_->CreateFailedOnServer()));
  if (code == database::Ok) {
    LOG_INFO("Handle patient DIR end. path:{}, code:{}. Create patient succeed.", path, code);
  } else {
    LOG_WARN("Handle patient DIR end. path:{}, code:{}. Create patient failed.", path, code);
  }
}

bool Migrator::ReadJournalPatient(const std::wstring& patient_dir,
                                  const std::vector<DirEntry>& listing,
                                  database::Patient& patient) {
  const std::string path = U8(patient_dir);
  VandlePatient row;
  int code;
  {
    // The photo lookup of the legacy reader uses this visit's listing.
    const ListedFolderScope listed(patient_dir, listing);
    // The scope ends once GetPatient returns, so the listing is offered only to this call.
    code = validator_->GetPatient(patient_dir, row);
  }
  // Duplicated is treated like Ok: the row is converted and the patient goes on to creation.
  if (code == database::Ok || code == database::Duplicated) {
    ConvertPatient(row, patient);
    return true;
  }
  // A patient missing from the journal falls back to "FILEDATA.TXT", unless the folder counts as
  // empty.
  if (code == database::NotInJournal) {
    LOG_INFO("Can't find patient from VANDLE. path:{}.", path);
    if (IsEmptyListing(listing, false)) {
      ReportEmpty(patient_dir);
      return false;
    }
    if (GetPatientFromFile(patient_dir, listing, patient)) return true;
    LOG_WARN("Handle patient DIR end. path:{}. Get patient from FILEDATA.TXT failed.", path);
    return false;
  }
  // A read failure caused by the machine leaves the folder in place. Every other code quarantines
  // it.
  if (IsLegacyReadFailure(code)) {
    LeaveForNextRun(patient_dir, code);
    LOG_WARN("Handle patient DIR end. path:{}, code:{}. Get patient failed.", path, code);
    return false;
  }
  // The row is converted so the report and history can name the patient, even though it will not
  // be created.
  ConvertPatientForReport(row, patient);
  const std::wstring moved = QuarantineFolder(patient_dir, &patient, code);
  LOG_WARN("Handle patient DIR end. path:{}, code:{}. Get patient failed.", U8(moved), code);
  return false;
}

bool Migrator::ReadFileDataPatient(const std::wstring& patient_dir,
                                   const std::vector<DirEntry>& listing,
                                   database::Patient& patient) {
  const std::string path = U8(patient_dir);
  // For this data type, emptiness is checked before the file is read, and validation runs only
  // after a good read.
  if (IsEmptyListing(listing, false)) {
    ReportEmpty(patient_dir);
    return false;
  }
  if (!GetPatientFromFile(patient_dir, listing, patient)) {
    LOG_WARN("Handle patient DIR end. path:{}. Get patient from FILEDATA.TXT failed.", path);
    return false;
  }
  const int code = validator_->Validate(patient_dir);
  // Duplicated passes here as well.
  if (code == database::Ok || code == database::Duplicated) return true;
  if (IsLegacyReadFailure(code)) {
    LeaveForNextRun(patient_dir, code);
  } else {
    QuarantineFolder(patient_dir, &patient, code);
  }
  LOG_WARN("Handle patient DIR end. path:{}, code:{}. Patient validation failed.", path, code);
  return false;
}

bool Migrator::GetPatientFromFile(const std::wstring& patient_dir,
                                  const std::vector<DirEntry>& listing,
                                  database::Patient& patient) {
  kes::TrackMethodLog trace("kes::Migrator::GetPatientFromFile");
  const DirEntry* file_data = FindFixedEntry(listing, kFileDataName);
  // A missing entry, or one of unknown type, is taken as a missing file.
  if (file_data == nullptr || file_data->type == EntryType::kUnknown) {
    QuarantineFolder(patient_dir, nullptr, database::MissingFileData);
    LOG_WARN("No FILEDATA.TXT.");
    return false;
  }
  std::string why;
  const PatientFileRead read = ReadPatientFile(archive_root_, file_data->path, patient, why);
  if (read == PatientFileRead::kUnreadable) {
    // Nothing is known to be wrong with a file the system would not hand
    // out (no rights, locked): the folder stays where it is.
    LOG_ERROR("Cannot read FILEDATA.TXT. path:{}. Error: {}.", U8(file_data->path), why);
    ReportInvalidFolder(*reporter_, patient_dir);
    NoteUnfinished(patient_dir, "Its FILEDATA.TXT could not be read.");
    return false;
  }
  // Invalid content sends the folder to quarantine, unless the folder counts as empty, in which
  // case it is only reported.
  if (read == PatientFileRead::kInvalid) {
    if (!why.empty()) {
      LOG_WARN("FILEDATA.TXT not read. path:{}. Reason: {}.", U8(file_data->path), why);
    }
    LOG_WARN("Invalid FILEDATA.TXT.");
    if (IsEmptyListing(listing, true)) {
      ReportEmpty(patient_dir);
    } else {
      QuarantineFolder(patient_dir, nullptr, database::CorruptedFileData);
    }
    return false;
  }
  // The file's patient id must equal the folder name. A folder "P123" whose file says "P124" is
  // quarantined.
  if (patient.dicom_patient_id != LastPathElement(patient_dir)) {
    LOG_WARN("Patient id is different with the dir name.");
    if (IsEmptyListing(listing, true)) {
      ReportEmpty(patient_dir);
    } else {
      QuarantineFolder(patient_dir, &patient, database::CorruptedFileData);
    }
    return false;
  }
  // The photo path is taken from this visit's listing.
  SetPatientPhotoPath(listing, patient.photo);
  return true;
}

std::wstring Migrator::QuarantineFolder(const std::wstring& patient_dir,
                                        const database::Patient* patient, int code) {
  // The outcome is handed over before the move too, under the folder's
  // place in quarantine: a run stopped right after the move must not leave
  // a quarantined folder that no record names. A check moves nothing.
  // Without that record the folder stays where it is, for the next run.
  if (!quarantine_dir_.empty()) {
    // The row is written under the planned quarantine path before the folder moves. Without a
    // quarantine folder this step is skipped and the move goes ahead.
    const bool recorded = quarantine_handler_->HandleMoving(
        patient_dir, QuarantineTarget(patient_dir), patient, code);
    KES_KILL_POINT("quarantine_row");
    if (!recorded) {
      LOG_ERROR("Patient DIR not moved to quarantine. path:{}.", U8(patient_dir));
      reporter_->Report(patient_dir, patient, code);
      NoteOutcome(patient_dir, false, false);
      // The unchanged path tells the caller the folder stayed.
      return patient_dir;
    }
  }
  // MoveToQuarantineFolder works out the target again. It matches the recorded one only while
  // nothing takes that name in between.
  const std::wstring moved = MoveToQuarantineFolder(patient_dir);
  KES_KILL_POINT("quarantine_moved");
  // The second record and the report use the path the folder really has, which is the original
  // path if the rename failed.
  const bool recorded = quarantine_handler_->Handle(moved, patient, code);
  reporter_->Report(moved, patient, code);
  NoteOutcome(moved, recorded, false);
  return moved;
}

bool Migrator::IsLegacyReadFailure(int code) const {
  // Both conditions must hold: a DatabaseError alone may still be the data's fault.
  return code == database::DatabaseError && validator_->ReadFailedOnMachine();
}

void Migrator::LeaveForNextRun(const std::wstring& patient_dir, int code) {
  reporter_->Report(patient_dir, nullptr, code);
  NoteUnfinished(patient_dir, "The legacy database could not be read.");
}

void Migrator::NoteOutcome(const std::wstring& patient_dir, bool recorded, bool server_failed) {
  // A server failure of the patient takes precedence. Then comes a row the server failed to write.
  // A row the server refused is only logged, since no later run could write it either.
  if (server_failed) {
    NoteUnfinished(patient_dir, "The server failed it.");
  } else if (!recorded && quarantine_handler_->RecordFailedOnServer()) {
    NoteUnfinished(patient_dir, "Its history row was not written.");
  } else if (!recorded) {
    // No later run could write it either.
    LOG_ERROR("Patient DIR without its history row: the server refused the row. path:{}.",
              U8(patient_dir));
  }
}

void Migrator::NoteUnfinished(const std::wstring& patient_dir, const char* why) {
  // Each call adds one, so a folder noted twice counts twice.
  ++unfinished_folders_;
  LOG_ERROR("Patient DIR not finished. path:{}. {}", U8(patient_dir), why);
}

void Migrator::ReportEmpty(const std::wstring& patient_dir) {
  reporter_->Report(patient_dir, nullptr, database::EmptyDirectory);
  LOG_INFO("Empty patient DIR. path:{}.", U8(patient_dir));
}

std::wstring Migrator::QuarantineTarget(const std::wstring& patient_dir) const {
  const std::wstring name = LastPathElement(patient_dir);
  std::wstring target = base::JoinPath(quarantine_dir_, name);
  // The first free suffix wins. If "A" and "A_1" exist, the target is "A_2".
  for (int i = 1; base::PathExists(target); ++i) {
    target = base::JoinPath(quarantine_dir_, name + L"_" + std::to_wstring(i));
  }
  return target;
}

std::wstring Migrator::MoveToQuarantineFolder(const std::wstring& patient_dir) {
  const std::wstring target = QuarantineTarget(patient_dir);
  std::string errors;
  if (base::RenameWithRetry(patient_dir, target, kQuarantineRenameTries, &errors)) {
    LOG_INFO("Rename patient folder from [{}] to [{}].", U8(patient_dir), U8(target));
    return target;
  }
  LOG_ERROR("Failed to rename patient dir from [{}] to [{}]. Error: {}.", U8(patient_dir),
            U8(target), errors);
  // On failure the folder keeps its path, and QuarantineFolder records and reports it there.
  return patient_dir;
}

std::wstring Migrator::MigratePatientPhoto(const std::wstring& patient_dir,
                                           const std::wstring& photo) {
  // A photo that is missing on disk leaves the patient with no photo at all.
  if (photo.empty() || !base::PathExists(photo)) {
    LOG_DEBUG("Photo not existed:{}", U8(photo));
    return L"";
  }
  const std::wstring data_dir = GetPatientDataDir(patient_dir);
  // Without a data folder, the photo stays where it is and the patient keeps that path.
  if (data_dir.empty()) return photo;
  const std::wstring target = base::JoinPath(data_dir, LastPathElement(photo));
  // An interrupted run may have moved it already.
  if (target == photo) return photo;
  LOG_INFO("Rename photo from {} to {}", U8(photo), U8(target));
  std::string error;
  // A failed move keeps the original path, so the patient still points at the file.
  if (base::MovePath(photo, target, &error)) return target;
  LOG_ERROR("Rename photo failed, keep original photo, Error: {}", error);
  return photo;
}

void Migrator::RestorePatientPhoto(const std::wstring& moved, const std::wstring& original,
                                   database::Patient& patient) {
  // A patient that was not created will be looked for again by a later run,
  // which finds the photo only where the legacy program keeps it.
  if (moved.empty() || original.empty() || moved == original) return;
  std::string error;
  if (base::MovePath(moved, original, &error)) {
    LOG_INFO("Move photo back from {} to {}", U8(moved), U8(original));
    // The patient's path follows the file back. If the move back fails, it keeps the moved path,
    // which is still where the file is.
    patient.photo = original;
    return;
  }
  LOG_ERROR("Move photo back from {} to {} failed. Error: {}", U8(moved), U8(original), error);
}

}  // namespace kes
