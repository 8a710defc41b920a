#pragma once

// Data access to table `image_repo`, and the folder's own identity file
// ".data/image_repo_uid.txt" that ties an archive root to its row. Every
// operation borrows one session of the named pool for its own length and
// reports failures by its result after logging them; a pool that is not
// registered is such a failure.

#include <string>
#include <vector>

#include <soci/type-conversion-traits.h>
#include <soci/values.h>

#include "database/image_repo.h"

namespace database {

// "INSERT INTO t (a, b)  OUTPUT INSERTED.id VALUES (:a, :b)"; without the
// identity output "INSERT INTO t (a, b)  VALUES (:a, :b)". Nothing is quoted.
std::string BuildInsertSql(const std::string& table, const std::vector<std::string>& columns,
                           bool output_id);
// "UPDATE t SET a=:a, b=:b WHERE id=:id".
std::string BuildUpdateSql(const std::string& table, const std::vector<std::string>& columns);

// Reads the repository's uid from `<repo>/.data/image_repo_uid.txt` by the
// rule of repo_uid_file.h, or creates the file with a new UUID when it is
// missing. The new file appears whole or not at all and never replaces one
// that another process made meanwhile (that one is read instead). Returns
// ImageRepoResult Ok, UidReadFailed or UidCreateFailed.
int FileGetOrCreateRepoUid(const std::wstring& repo_path, std::wstring& uid);
// The same, also giving the file's whole text as it stands (`uid` is that
// text trimmed), so that a row stored under the untrimmed text can be found.
int FileGetOrCreateRepoUid(const std::wstring& repo_path, std::wstring& uid,
                           std::wstring* as_read);

class ImageRepoDao {
 public:
  explicit ImageRepoDao(const std::string& database_name);

  // Inserts the row (deactivating every other row first when `repo.active`
  // is non-zero) and sets both times; `new_id` gets the row's identity.
  bool CreateImageRepo(ImageRepo& repo, int& new_id);
  // Rewrites the row with `repo.id`; true when a row changed. When none did,
  // nothing is kept: the deactivation of the other rows is rolled back too.
  bool UpdateImageRepo(ImageRepo& repo);
  // The reads: true when the query ran; `found` (if given) says whether a
  // row was read into `out`.
  bool GetActiveImageRepo(ImageRepo& out, bool* found);
  bool GetImageRepo(int id, ImageRepo& out, bool* found);
  bool GetImageRepoByUid(const std::wstring& uid, ImageRepo& out, bool* found);
  // Ties the folder to its row: reads or creates its uid, then updates the
  // row of that uid or inserts one. An ImageRepoResult value.
  int GetOrCreateImageRepo(std::wstring repo_path, ImageRepo& out, bool active);

 private:
  std::string database_name_;
};

}  // namespace database

namespace soci {

// Read by column name; every column must be non-NULL.
template <>
struct type_conversion<database::ImageRepo> {
  typedef values base_type;
  static void from_base(const values& v, indicator ind, database::ImageRepo& r);
  static void to_base(const database::ImageRepo& r, values& v, indicator& ind);
};

}  // namespace soci
