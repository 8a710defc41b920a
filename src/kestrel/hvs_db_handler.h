#pragma once

// The patient creator of a real migration: registers each patient folder's
// patient in the imaging server's main database "QORA", one `patient` row
// and one `patient_dir` row in one transaction, with the folder and photo
// paths stored relative to the archive root through "%ImageRepo%".
//
// Every method borrows the pool's only session for its own length, so no
// method may run inside another while that one holds the session.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "database/image_repo.h"
#include "database/patient.h"
#include "kestrel/common.h"

namespace soci {
class session;
}

namespace kes {

class HvsStatements;

class HvServerPatientDbHandler : public PatientCreator {
 public:
  // `server_name` is UTF-8: a host, a backslash and an instance. Connects
  // and registers the archive as an image repository; throws
  // std::runtime_error "Connect DB failed" when that fails.
  HvServerPatientDbHandler(const std::string& server_name, const std::wstring& archive_root);
  virtual ~HvServerPatientDbHandler();
  HvServerPatientDbHandler(const HvServerPatientDbHandler&) = delete;
  HvServerPatientDbHandler& operator=(const HvServerPatientDbHandler&) = delete;

  // 0 when registered; 8 when an insert failed, 9 when the session, the
  // transaction or the patient id check failed. Nothing of the patient is
  // stored unless 0. The record's patient id may be replaced by a unique
  // one, its image_repo_id is set and its photo rebased.
  int Create(database::Patient& patient, const std::wstring& patient_dir) override;
  // True only for a folder known to be registered (an active row of this
  // repository); false also when the lookup failed.
  bool IsPatientDirExisted(const std::wstring& patient_dir) override;
  // As IsPatientDirExisted, telling a failed lookup apart.
  PatientDirLookup LookUpPatientDir(const std::wstring& patient_dir) override;
  // After a Create that gave 8: whether the insert failed for the server's
  // or the machine's sake rather than the record's.
  bool CreateFailedOnServer() override;
  // The live patient of the folder's active row of this repository.
  PatientDirLookup GetRegisteredPatient(const std::wstring& patient_dir,
                                        database::Patient& patient) override;

  // The server's highest patient id, 0 for none; false when it could not
  // be read.
  bool GetHighestPatientId(int64_t& id);

  // Connection pool "QORA" ready and repository registered.
  bool Open();
  // The archive's image_repo row found or created (never made active).
  bool InitArchiveRoot();
  bool CreatePatient(soci::session& session, database::Patient& patient, int* new_id);
  bool CreatePatientDir(soci::session& session, int patient_id, const std::wstring& patient_dir);
  // True when the query ran; `exists` says whether a live patient has the id.
  bool IsPatientIdExisted(const std::wstring& dicom_patient_id, bool* exists);
  // Keeps an id that no live patient has, else draws 20-character ids
  // until one is free. False, the record unchanged, when a check could not
  // run: an unchecked id may belong to a live patient.
  bool UniquifyPatientId(database::Patient& patient);

  const database::ImageRepo& repository() const { return repository_; }

 private:
  std::wstring Rebase(const std::wstring& path) const;
  // Logs the insert's failure and remembers whose it was.
  void InsertFailed(const char* what, const std::exception& error);

  std::string server_name_;
  std::string database_key_;
  database::ImageRepo repository_;
  std::unique_ptr<HvsStatements> statements_;
  bool create_failed_on_server_ = false;
};

}  // namespace kes
