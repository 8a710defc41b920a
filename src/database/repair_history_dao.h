#pragma once

// Data access to the repair history, table `history` of database
// "Migration": the only code that reads or writes it. Every operation
// borrows one session of the named pool for its own length and reports
// failures by its result after logging them; a pool that is not registered
// is such a failure.

#include <string>
#include <vector>

#include <soci/type-conversion-traits.h>
#include <soci/values.h>

#include "database/repair_history.h"
#include "database/repair_status.h"

namespace database {

// "SELECT * FROM history[ WHERE [qora_repo_uid=:qora_repo_uid][ AND ]
// [(status=a OR status=b)]] ORDER BY field1 ASC, status ASC".
std::string BuildRepairHistoryQuerySql(const std::vector<int>& statuses,
                                       const std::wstring& repo_uid);

class RepairHistoryDao {
 public:
  explicit RepairHistoryDao(const std::string& database_name);

  // Inserts the row (never its id or field1); `new_id` is set on success.
  // On failure `server_failure` (when given) tells whether the server or
  // the machine failed the statement (IsServerFailure) rather than the
  // server refusing the row.
  bool Create(const RepairHistory& record, int& new_id, bool* server_failure = nullptr);
  // Whether a row of this folder and repository has a status other than 0.
  bool DoesDirExist(const std::wstring& patient_dir, const std::wstring& repo_uid,
                    bool& exists);
  // Appends the ids of the repository's rows.
  bool Find(const std::wstring& repo_uid, std::vector<int>& ids);
  // Appends the rows of the repository (all when empty) with any of the
  // statuses (all when empty), ordered by field1 then status.
  bool Query(const std::vector<int>& statuses, const std::wstring& repo_uid,
             std::vector<RepairHistory>& rows);
  // Marks the row "Fixed"; false unless exactly one row changed.
  bool UpdateToFixed(int id);
  // The id of a row of the record's folder and repository with the same
  // status and patient summary (an empty one matching NULL); 0 when none.
  // `server_failure` as in Create.
  bool FindSame(const RepairHistory& record, int& id, bool* server_failure = nullptr);
  // The id of a row of the folder and repository with the status, whatever
  // its summary; 0 when none. `server_failure` as in Create.
  bool FindWithStatus(const std::wstring& patient_dir, const std::wstring& repo_uid, int status,
                      int& id, bool* server_failure = nullptr);
  // Gives the row another folder; false unless exactly one row changed.
  // `server_failure` as in Create.
  bool UpdatePatientDir(int id, const std::wstring& patient_dir, bool* server_failure = nullptr);

 private:
  std::string database_name_;
};

}  // namespace database

namespace soci {

// Read by column name; patient_info and field1 may be NULL, and a status
// outside the RepairStatus codes reads as -1. Written as named values, an
// empty optional as NULL.
template <>
struct type_conversion<database::RepairHistory> {
  typedef values base_type;
  static void from_base(const values& v, indicator ind, database::RepairHistory& r);
  static void to_base(const database::RepairHistory& r, values& v, indicator& ind);
};

}  // namespace soci
