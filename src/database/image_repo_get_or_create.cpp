// Ties a repository folder to its row of `image_repo` through the uid file.

#include <string>

#include "base/code_page.h"
#include "base/file_util.h"
#include "base/log.h"
#include "database/image_repo_dao.h"

namespace database {

int ImageRepoDao::GetOrCreateImageRepo(std::wstring repo_path, ImageRepo& out, bool active) {
  if (!base::PathExists(repo_path)) {
    LOG_ERROR("Image repo not exist, path: {}.", base::WideToUtf8(repo_path));
    return ImageRepoResult::RepoPathMissing;
  }
  std::wstring uid;
  std::wstring as_read;
  const int uid_result = FileGetOrCreateRepoUid(repo_path, uid, &as_read);
  if (uid_result != ImageRepoResult::Ok) {
    LOG_ERROR("Get or create uid failed, path: {}.", base::WideToUtf8(repo_path));
    return uid_result;
  }
  // The row of the folder's uid. A row stored under the file's untrimmed
  // text (a line end an editor added) is found too, and takes the trimmed
  // uid, so that the history rows, which carry the trimmed uid, match it.
  bool found = false;
  if (!GetImageRepoByUid(uid, out, &found)) {
    LOG_ERROR("Get image repo by uid failed, uid: {}.", base::WideToUtf8(uid));
    return ImageRepoResult::DbFailed;
  }
  if (!found && as_read != uid && !GetImageRepoByUid(as_read, out, &found)) {
    LOG_ERROR("Get image repo by uid failed, uid: {}.", base::WideToUtf8(as_read));
    return ImageRepoResult::DbFailed;
  }

  if (found) {
    if (active) out.active = 1;
    out.uid = uid;
    out.path = repo_path;
    if (!UpdateImageRepo(out)) {
      LOG_ERROR("Update image repo failed, uid: {}, path: {}, active: {}.",
                base::WideToUtf8(out.uid), base::WideToUtf8(out.path), out.active);
      return ImageRepoResult::DbFailed;
    }
    return ImageRepoResult::Ok;
  }

  out.path = repo_path;
  out.uid = uid;
  out.active = active ? 1 : 0;
  if (!CreateImageRepo(out, out.id)) {
    LOG_ERROR("Create image repo failed, uid: {}, path: {}, active: {}.",
              base::WideToUtf8(out.uid), base::WideToUtf8(out.path), out.active);
    return ImageRepoResult::DbFailed;
  }
  return ImageRepoResult::Ok;
}

}  // namespace database
