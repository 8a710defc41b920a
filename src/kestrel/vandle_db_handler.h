#pragma once

// The legacy patient reader over "patient.db", the SQLite file that the
// journal-to-SQLite tool makes from the legacy store. It is the pipeline's
// patient validator: for a patient folder it finds the legacy rows stored
// under that folder, decides whether they are one patient, copies of one
// patient or different patients, and hands the first row on.

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "kestrel/common.h"
#include "kestrel/db_handler.h"
#include "kestrel/vandle_patient.h"

namespace kes {

class VandlePatientDbHandler : public DataBaseHandler, public PatientValidator {
 public:
  // Both texts are UTF-8. Nothing is opened yet.
  VandlePatientDbHandler(const std::string& db_path, const std::string& archive_root);
  ~VandlePatientDbHandler() override;

  // Connects, checks the whole file, and prepares the folder and count
  // queries, running each once: a damaged file, or one without the views
  // the reader needs, fails here rather than on every folder.
  bool Open() override;

  // 0 (none or one row), 6 (identical copies), 7 (different patients) or
  // 9 (the lookup failed).
  int Validate(const std::wstring& patient_dir) override;
  // As Validate, and 5 when the folder has no row; `patient` then stays
  // untouched. Otherwise `patient` holds the first row, its folder and its
  // photo path. 9 also when the photo's name could not be read for the
  // machine's sake: a patient migrated without it would lose it for good.
  int GetPatient(const std::wstring& patient_dir, VandlePatient& patient) override;
  // Whether the last Validate or GetPatient that gave 9 failed because the
  // database could not be read (IsMachineReadFailure).
  bool ReadFailedOnMachine() override { return read_failed_on_machine_; }

  // The live patients with an active folder, each counted once. False
  // when the query failed; `count` is then 0.
  bool GetPatientTotalNumber(int& count);
  // Whether the patient view holds any row, deleted ones included, or the
  // folder view any row, active or not. False when the query failed.
  bool HoldsAnyRow(bool& any);
  // Appends the folder's rows; false when the query failed.
  bool GetPatientsByDir(const std::wstring& patient_dir, std::vector<VandlePatient>& rows);
  // True for two or more rows with byte-equal names and birth dates.
  bool ArePatientsSame(const std::vector<VandlePatient>& rows);
  // The photo's UTF-8 path for the archive's generation; empty for none.
  std::string GetPatientPhoto(int pt_key, const std::wstring& patient_dir);
  // The generation-4 photo name stored for the patient, read whole; empty
  // when NULL or when there is no such row. False when the query failed.
  bool FindPatientPhotoName(int pt_key, std::string& name);

  // The text the legacy database stores for a folder: the archive root at
  // its front replaced by "%AR%" and the rest written with backslashes.
  std::string ToLookupPath(const std::wstring& patient_dir) const;

 private:
  struct Queries;

  void BeforeClose() override;
  int TrqVersion();

  std::string archive_root_;
  // Detected on the first photo lookup, for this archive only.
  int trq_version_ = -1;
  bool read_failed_on_machine_ = false;
  std::unique_ptr<Queries> queries_;
};

// Whether a statement on the legacy database failed because the machine
// could not serve it (SQLite's I/O error, a full disk, a file it cannot
// open, a lock held beyond the busy time-out, no memory, a file damaged
// since it was opened) rather than because of the rows it met.
bool IsMachineReadFailure(const std::exception& error);

// True for a plain file name: not empty, not "." or "..", and without a
// separator, a drive colon or a NUL byte.
bool IsBareFileName(const std::string& name);

}  // namespace kes
