#pragma once

// The server patient writer's four statements, prepared once on one session
// and run again with new values: preparing the 27-column patient insert
// costs more than running it, and the writer runs its statements for every
// patient folder of an archive.

#include <memory>
#include <string>

#include <boost/optional.hpp>

#include "database/patient.h"

namespace soci {
class session;
class statement;
namespace details {
class session_backend;
}
}  // namespace soci

namespace kes {

class HvsStatements {
 public:
  // The texts, built once and shared by every writer of the process.
  static const std::string& FindPatientDirSql();
  static const std::string& FindPatientIdSql();
  static const std::string& PatientInsertSql();
  static const std::string& PatientDirInsertSql();

  HvsStatements();
  ~HvsStatements();
  HvsStatements(const HvsStatements&) = delete;
  HvsStatements& operator=(const HvsStatements&) = delete;

  // Forgets the statements prepared on another connection than the
  // session's: a statement belongs to the connection it was prepared on.
  void UseSession(soci::session& session);

  // Each runs on the session given to UseSession and throws what soci
  // throws; a statement that threw is prepared again on its next use, so
  // that no half-run state carries over.
  int CountPatientDirs(const std::wstring& path, int image_repo_id);
  int CountPatientIds(const std::wstring& dicom_patient_id);
  // The new row's id, absent when the insert gave no row back.
  boost::optional<int> InsertPatient(const database::Patient& patient);
  // Whether the statement reported data, as soci's got_data.
  bool InsertPatientDir(const database::PatientDir& dir);

 private:
  struct Bound;

  soci::session* session_ = nullptr;
  soci::details::session_backend* backend_ = nullptr;
  std::unique_ptr<Bound> bound_;
};

}  // namespace kes
