#pragma once

// The quarantine handler of a migration: records the outcome of every patient
// folder the migrator hands it as one row of the repair history (table
// `history` of database "Migration"): the folder rebased onto "%ImageRepo%",
// the archive's repository uid, the status code and a short summary of the
// patient. Moving folders is the migrator's work; this class only records.

#include <string>

#include <boost/optional.hpp>

#include "database/patient.h"
#include "database/repair_history.h"
#include "kestrel/common.h"
#include "kestrel/db_handler.h"

namespace kes {

class Quarantine : public DataBaseHandler, public QuarantineHandler {
 public:
  // `server_name` is UTF-8: a host, a backslash and an instance. Opens at
  // once; throws std::runtime_error "Open DB Failed" when Open fails.
  Quarantine(const std::string& server_name, const std::wstring& archive_root);
  ~Quarantine() override;

  // Reads the repository uid and registers the connection pool
  // "Migration". The base's own connection stays unused.
  bool Open() override;
  // Writes the history row of a folder that is about to move into
  // quarantine, naming the folder's place there, so that a run stopped
  // right after the move leaves no quarantined folder without its row. A
  // row of the same outcome that an earlier run wrote is taken over
  // instead: one naming the target (that run was stopped before the move)
  // or the folder itself (the move failed). False when no row could be
  // had.
  bool HandleMoving(const std::wstring& patient_dir, const std::wstring& target,
                    const database::Patient* patient, int code) override;
  // Writes the folder's history row, or, after HandleMoving, corrects that
  // row when the folder did not move. False, with an error line, when the
  // row could not be written or corrected.
  bool Handle(const std::wstring& patient_dir, const database::Patient* patient,
              int code) override;
  // Writes the folder's row unless a row of the folder with the same
  // status is there already, whatever patient summary it holds.
  bool HandleUnlessRecorded(const std::wstring& patient_dir, const database::Patient* patient,
                            int code) override;
  bool RecordFailedOnServer() override { return failed_on_server_; }

  const std::wstring& repo_uid() const { return repo_uid_; }

 private:
  database::RepairHistory MakeRow(const std::wstring& patient_dir,
                                  const database::Patient* patient, int code) const;
  // Inserts the row; its id, or 0 when it failed.
  int Insert(const database::RepairHistory& history);
  // The id of an earlier row that is the same, 0 when there is none or it
  // could not be looked up.
  int FindSame(const database::RepairHistory& history);

  std::wstring repo_uid_;
  std::wstring archive_root_;
  // The row HandleMoving had for the folder Handle is called for next, and
  // the place it names.
  std::wstring moving_row_names_;
  int moving_row_id_ = 0;
  // Whose the last failure to record was.
  bool failed_on_server_ = false;
};

// The archive's repository uid, read as the repository's own row reads it
// (database::ReadRepoUidFile), so that history rows carry the row's uid.
bool ReadRepoUid(const std::wstring& archive_root, std::wstring& uid);

// {"birthDate": "YYYY-MM-DD" or "", "firstName": ..., "lastName": ...} as
// text; absent for a null patient.
boost::optional<std::wstring> PatientToJson(const database::Patient* patient);

}  // namespace kes
