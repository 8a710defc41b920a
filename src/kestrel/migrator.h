#pragma once

// The tool's main loop: collects the patient folders of an archive and takes
// each one, to completion, through the four handlers: registration test,
// patient from the legacy database or "FILEDATA.TXT", quarantine of the
// folders that cannot be migrated, photo move, registration, history and
// report.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/patient.h"
#include "kestrel/common.h"
#include "kestrel/dir_entries.h"

namespace kes {

// Where a folder's patient comes from.
enum DataType {
  FileData = 1,  // generations 1 and 2: "FILEDATA.TXT", checked against the database
  Journal = 2,   // generations 3 and 4: the database, "FILEDATA.TXT" as fallback
};

class Migrator {
 public:
  Migrator(const std::wstring& archive_root, const std::wstring& quarantine_dir, int data_type);
  virtual ~Migrator();
  Migrator(const Migrator&) = delete;
  Migrator& operator=(const Migrator&) = delete;

  void SetCreator(std::shared_ptr<PatientCreator> creator);
  void SetValidator(std::shared_ptr<PatientValidator> validator);
  void SetQuarantineHandler(std::shared_ptr<QuarantineHandler> quarantine_handler);
  void SetReporter(std::shared_ptr<Reporter> reporter);
  // What the interrupted migrations that this run completes recorded: the
  // server's highest patient id before their first insert
  // (kNoPatientId when a mark records none) and when the earliest began
  // (seconds since the epoch). A folder whose patient they registered may
  // lack the history row a run was stopped before writing.
  void SetInterruptedRun(int64_t started, int64_t highest_patient_id);

  // Every handler set, a known data type and an existing archive root.
  bool IsReady();
  // False when not ready; true once every folder has been handled.
  bool Run();
  // The folders of the run that the server or the machine failed, or whose
  // history row the server or the machine failed: a later run must handle
  // them again. A patient's own bad data never counts here.
  int unfinished_folders() const { return unfinished_folders_; }

 protected:
  // False when the archive root cannot be listed: a failed run.
  bool GetPatientDirs(std::vector<std::wstring>& dirs);
  void HandlePatientDir(const std::wstring& patient_dir);
  // `listing` is the folder's listing, made by the caller.
  bool GetPatientFromFile(const std::wstring& patient_dir, const std::vector<DirEntry>& listing,
                          database::Patient& patient);

  // The folder's path after its move into the quarantine folder, or its
  // unchanged path when it could not be moved.
  virtual std::wstring MoveToQuarantineFolder(const std::wstring& patient_dir);
  // The photo's path after its move into the folder's ".data", the
  // unchanged path when it stays, or empty when there is no photo.
  virtual std::wstring MigratePatientPhoto(const std::wstring& patient_dir,
                                           const std::wstring& photo);

 private:
  void CollectBucket(const std::wstring& bucket, std::vector<std::wstring>& dirs);
  // A folder entry that is a link leading out of the archive is no patient
  // folder, whatever its name or place: it is reported with 1 and nothing
  // below it is read, moved or registered. True when it was so refused.
  bool RefusedAsLinkOutside(const DirEntry& entry);
  // A photo reached through a link that leads out of the archive is not
  // the archive's to move: it stays, and the patient goes without one, as
  // with a missing photo.
  void DropPhotoOutside(std::wstring& photo) const;
  // The status-0 history row of a registered folder whose patient an
  // interrupted run created, when it has none; a folder registered before
  // those runs is someone else's and left alone.
  void RecordInterruptedRegistration(const std::wstring& patient_dir);
  bool RegisteredByInterruptedRun(const database::Patient& patient) const;
  // Whether the run completes interrupted ones (SetInterruptedRun).
  bool interrupted_run() const {
    return interrupted_run_start_ != 0 || interrupted_highest_patient_id_ >= 0;
  }
  bool ReadJournalPatient(const std::wstring& patient_dir, const std::vector<DirEntry>& listing,
                          database::Patient& patient);
  bool ReadFileDataPatient(const std::wstring& patient_dir, const std::vector<DirEntry>& listing,
                           database::Patient& patient);
  // Moves the folder into quarantine and hands its new path to the
  // quarantine handler and the reporter; returns that path.
  std::wstring QuarantineFolder(const std::wstring& patient_dir, const database::Patient* patient,
                                int code);
  // The first free name for the folder in the quarantine folder.
  std::wstring QuarantineTarget(const std::wstring& patient_dir) const;
  void ReportEmpty(const std::wstring& patient_dir);
  // A 9 of the validator that the machine caused: the folder's data may
  // well be sound.
  bool IsLegacyReadFailure(int code) const;
  // Reports the folder, which stays where it is without a history row.
  void LeaveForNextRun(const std::wstring& patient_dir, int code);
  // Counts the folder as unfinished when the server failed it or failed its
  // history row; a row the server refused for its data is only logged.
  void NoteOutcome(const std::wstring& patient_dir, bool recorded, bool server_failed);
  void NoteUnfinished(const std::wstring& patient_dir, const char* why);
  void RestorePatientPhoto(const std::wstring& moved, const std::wstring& original,
                           database::Patient& patient);

  std::wstring archive_root_;
  std::wstring quarantine_dir_;
  int data_type_;
  std::shared_ptr<QuarantineHandler> quarantine_handler_;
  std::shared_ptr<Reporter> reporter_;
  std::shared_ptr<PatientValidator> validator_;
  std::shared_ptr<PatientCreator> creator_;
  int unfinished_folders_ = 0;
  int64_t interrupted_run_start_ = 0;
  int64_t interrupted_highest_patient_id_ = -1;
};

}  // namespace kes
