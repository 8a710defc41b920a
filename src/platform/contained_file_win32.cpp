#include "platform/contained_file.h"

#include <algorithm>
#include <cwctype>
#include <vector>

#include "platform/win32_text.h"

namespace platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

ContainedRead Fail(ContainedRead result, const std::string& text, std::string* error) {
  if (error != nullptr) *error = text;
  return result;
}

ContainedRead FailWithLastError(std::string* error) {
  return Fail(ContainedRead::kUnreadable, win32::SystemMessage(GetLastError()), error);
}

// Where an open handle really lies, every reparse point (link, junction,
// mount point) resolved; empty when the system does not say.
std::wstring FinalPath(HANDLE handle) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(handle, buffer.data(),
                                              static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
    if (n == 0) return std::wstring();
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(n + 1);
  }
}

// Where a file or folder really lies, as FinalPath; empty when it cannot
// be opened.
std::wstring FinalPathOf(const std::string& path) {
  // Backup semantics: the only way CreateFileW opens a folder.
  win32::Handle handle(CreateFileW(win32::FilePath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return handle.valid() ? FinalPath(handle.get()) : std::wstring();
}

// Windows compares names ignoring case; so does this.
bool IsWithin(const std::wstring& folder, const std::wstring& path) {
  if (folder.empty() || path.size() < folder.size()) return false;
  for (size_t i = 0; i < folder.size(); ++i) {
    if (std::towlower(folder[i]) != std::towlower(path[i])) return false;
  }
  return path.size() == folder.size() || folder.back() == L'\\' || path[folder.size()] == L'\\';
}

}  // namespace

ContainedRead ReadContainedFile(const std::string& root, const std::string& path,
                                size_t max_bytes, std::string* content, std::string* error) {
  // Without backup semantics a folder does not open (it is told by its
  // attributes then); a named pipe or a device is told by its file type
  // below, before anything is read.
  win32::Handle file(CreateFileW(win32::FilePath(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD code = GetLastError();
    const DWORD attributes = GetFileAttributesW(win32::FilePath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return Fail(ContainedRead::kNotRegular, "not a regular file", error);
    }
    return Fail(ContainedRead::kUnreadable, win32::SystemMessage(code), error);
  }
  if (GetFileType(file.get()) != FILE_TYPE_DISK) {
    return Fail(ContainedRead::kNotRegular, "not a regular file", error);
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file.get(), &info)) return FailWithLastError(error);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    return Fail(ContainedRead::kNotRegular, "not a regular file", error);
  }
  // The handle names the file reached through every link on the way.
  const std::wstring where = FinalPath(file.get());
  const std::wstring inside = FinalPathOf(root);
  if (!where.empty() && !inside.empty() && !IsWithin(inside, where)) {
    return Fail(ContainedRead::kOutside,
                "reached through a link: it lies in " + win32::Utf8(where) + ", outside " + root,
                error);
  }
  const unsigned long long size =
      (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > max_bytes) {
    return Fail(ContainedRead::kTooLarge, "larger than " + std::to_string(max_bytes) + " bytes",
                error);
  }

  // The file may grow while it is read: one byte past the bound tells.
  const size_t limit = max_bytes + 1;
  std::string bytes(std::min(static_cast<size_t>(size) + 1, limit), '\0');
  size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      if (bytes.size() == limit) break;
      bytes.resize(std::min(bytes.size() * 2, limit));
    }
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - used, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(file.get(), &bytes[used], want, &got, nullptr)) return FailWithLastError(error);
    if (got == 0) break;
    used += got;
  }
  if (used > max_bytes) {
    return Fail(ContainedRead::kTooLarge, "larger than " + std::to_string(max_bytes) + " bytes",
                error);
  }
  bytes.resize(used);
  if (content != nullptr) *content = std::move(bytes);
  return ContainedRead::kRead;
}

PathPlace LocatePath(const std::string& root, const std::string& path, std::string* target) {
  const std::wstring where = FinalPathOf(path);
  const std::wstring inside = FinalPathOf(root);
  if (where.empty() || inside.empty()) return PathPlace::kUnresolved;
  if (IsWithin(inside, where)) return PathPlace::kInside;
  if (target != nullptr) *target = win32::Utf8(where);
  return PathPlace::kOutside;
}

}  // namespace platform
