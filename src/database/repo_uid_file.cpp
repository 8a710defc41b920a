// The repository's identity file "<repo>/.data/image_repo_uid.txt": the one
// read rule and its creation.

#include "database/repo_uid_file.h"

#include <string>

#include "base/code_page.h"
#include "base/file_io.h"
#include "base/file_util.h"
#include "base/folder_made.h"
#include "base/log.h"
#include "base/path.h"
#include "base/uuid.h"
#include "database/image_repo.h"
#include "database/image_repo_dao.h"
#include "platform/file_name_case.h"

namespace database {

namespace {

const char kDataDirName[] = ".data";
const char kUidFileName[] = "image_repo_uid.txt";

// The entry of `folder` named `name` in any letter case, joined to it.
std::wstring JoinFound(const std::wstring& folder, const char* name) {
  return base::JoinPath(folder, base::Utf8ToWide(platform::FindEntryIgnoringCase(
                                    base::WideToUtf8(folder), name)));
}

std::wstring GetDataDir(const std::wstring& repo_path) { return JoinFound(repo_path, kDataDirName); }

bool IsAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string TrimAsciiSpace(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsAsciiSpace(text[begin])) ++begin;
  while (end > begin && IsAsciiSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// 8-4-4-4-12 hexadecimal digits, either case.
bool IsUuidText(const std::string& text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool dash_place = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash_place ? text[i] != '-' : !IsHexDigit(text[i])) return false;
  }
  return true;
}

}  // namespace

std::wstring GetRepoUidFilePath(const std::wstring& repo_path) {
  return JoinFound(GetDataDir(repo_path), kUidFileName);
}

RepoUidRead ReadRepoUidFile(const std::wstring& repo_path, std::wstring& uid,
                            std::wstring* as_read) {
  const std::wstring file = GetRepoUidFilePath(repo_path);
  if (!base::PathExists(file)) return RepoUidRead::kMissing;
  std::string bytes;
  if (!base::ReadFileToString(file, bytes, false)) return RepoUidRead::kUnreadable;
  if (as_read) *as_read = base::Utf8ToWide(bytes);
  const std::string trimmed = TrimAsciiSpace(bytes);
  if (!IsUuidText(trimmed)) return RepoUidRead::kUnreadable;
  uid = base::Utf8ToWide(trimmed);
  return RepoUidRead::kOk;
}

int FileGetOrCreateRepoUid(const std::wstring& repo_path, std::wstring& uid) {
  return FileGetOrCreateRepoUid(repo_path, uid, nullptr);
}

int FileGetOrCreateRepoUid(const std::wstring& repo_path, std::wstring& uid,
                           std::wstring* as_read) {
  const std::wstring data_dir = GetDataDir(repo_path);
  if (!base::PathExists(data_dir)) {
    LOG_DEBUG("Dir not exist, create dir: {}.", base::WideToUtf8(data_dir));
    if (!base::EnsureDirectories(data_dir)) {
      LOG_ERROR("Create dir failed.");
      return ImageRepoResult::UidCreateFailed;
    }
  }
  const std::wstring file = GetRepoUidFilePath(repo_path);
  if (!base::PathExists(file)) {
    const std::string new_uid = base::GenerateUuid();
    LOG_DEBUG("Uid file doesn't exist, create file with uid: {}.", new_uid);
    bool exists = false;
    std::string error;
    if (base::WriteNewFile(file, new_uid, exists, &error)) {
      uid = base::Utf8ToWide(new_uid);
      if (as_read) *as_read = uid;
      return ImageRepoResult::Ok;
    }
    if (!exists) {
      LOG_ERROR("Create file failed.");
      LOG_DEBUG("Uid file {} not created: {}", base::WideToUtf8(file), error);
      return ImageRepoResult::UidCreateFailed;
    }
    // Another process made the file meanwhile: its uid is the folder's.
  }
  LOG_DEBUG("Uid file exist, read file: {}.", base::WideToUtf8(file));
  std::wstring read_uid;
  std::wstring text;
  if (ReadRepoUidFile(repo_path, read_uid, &text) != RepoUidRead::kOk) {
    LOG_ERROR("Read uid file failed.");
    return ImageRepoResult::UidReadFailed;
  }
  LOG_DEBUG("Exist uid: {}.", base::WideToUtf8(text));
  uid = read_uid;
  if (as_read) *as_read = text;
  return ImageRepoResult::Ok;
}

}  // namespace database
