/*
 * Answers the same queries on Windows with Win32 calls on wide paths from win32::FilePath. Most
 * opens go through OpenExisting, and success with the asked rights is the test. Times are
 * converted from FILETIME ticks to Unix nanoseconds, and error texts come from the C runtime, as
 * on Linux.
 */
#include "platform/file_system.h"

#include <cstring>
#include <vector>

#include "platform/win32_text.h"

namespace platform {

const wchar_t kPathSeparator = L'\\';

namespace {

// Sharing everything means a probe fails only against holders that refuse to share, and it never
// shuts others out while it is open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// 100-nanosecond steps between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDifference = 116444736000000000LL;

// Backup semantics let folders open as well as files.
HANDLE OpenExisting(const std::string& path, DWORD access) {
  return CreateFileW(win32::FilePath(path).c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool CanOpenFolder(const std::string& path, uint32_t access) {
  // The right to list is tested by starting a search for path\*, which fails when the folder
  // cannot be listed.
  if (access & kGenericRead) {
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(win32::FilePath(path + "\\*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
  }
  // Write access to a folder is the right to make entries in it.
  const DWORD rights = (access & kGenericWrite) ? FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY : FILE_READ_ATTRIBUTES;
  // Without write access the folder is opened for FILE_READ_ATTRIBUTES only, so a missing or
  // unreachable folder still fails.
  win32::Handle folder(OpenExisting(path, rights));
  return folder.valid();
}

}  // namespace

std::string ExecutablePath() {
  // Starts at MAX_PATH and doubles: GetModuleFileNameW returns the buffer's size when it
  // truncates, so n equal to the size means try again.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::string();
    if (n < buffer.size()) return win32::Utf8(std::wstring(buffer.data(), n));
    buffer.resize(buffer.size() * 2);
  }
}

bool GetFileIdentity(const std::string& path, FileIdentity& identity) {
  win32::Handle file(OpenExisting(path, 0));
  BY_HANDLE_FILE_INFORMATION info;
  if (!file.valid() || !GetFileInformationByHandle(file.get(), &info)) return false;
  identity.volume = info.dwVolumeSerialNumber;
  // The two 32-bit halves are joined: high 1 and low 2 give 4294967298.
  identity.file_id = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  const int64_t ticks = static_cast<int64_t>((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                             info.ftLastWriteTime.dwLowDateTime);
  // FILETIME counts 100-nanosecond ticks from 1601. Taking away the offset and multiplying by 100
  // gives Unix nanoseconds, so ticks equal to kEpochDifference give 0.
  identity.last_write_ns = (ticks - kEpochDifference) * 100;
  identity.links = info.nNumberOfLinks;
  return true;
}

bool CanOpen(const std::string& path, uint32_t access) {
  const DWORD attributes = GetFileAttributesW(win32::FilePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return CanOpenFolder(path, access);
  // Access 0 is asked as FILE_READ_ATTRIBUTES, and kGenericRead and kGenericWrite pass through
  // unchanged because they carry Windows' own values.
  win32::Handle file(OpenExisting(path, access == 0 ? FILE_READ_ATTRIBUTES : access));
  return file.valid();
}

bool GetDiskSpace(const std::string& path, uint64_t& total_bytes, uint64_t& free_bytes) {
  ULARGE_INTEGER available, total;
  std::wstring folder = win32::FilePath(path);
  // GetDiskFreeSpaceExW is given a folder with a trailing backslash, so C:\data becomes C:\data\.
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  if (!GetDiskFreeSpaceExW(folder.c_str(), &available, &total, nullptr)) return false;
  total_bytes = total.QuadPart;
  // The free bytes are those available to this caller, which a disk quota may make smaller than
  // the volume's free space.
  free_bytes = available.QuadPart;
  return true;
}

bool IsReadOnly(const std::string& path, bool& read_only) {
  const DWORD attributes = GetFileAttributesW(win32::FilePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  return true;
}

bool SetReadOnly(const std::string& path, bool read_only) {
  const std::wstring wide = win32::FilePath(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  attributes = read_only ? (attributes | FILE_ATTRIBUTE_READONLY) : (attributes & ~FILE_ATTRIBUTE_READONLY);
  // An attribute set left empty after clearing the flag is written as FILE_ATTRIBUTE_NORMAL, the
  // value Windows uses for no attributes.
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  return SetFileAttributesW(wide.c_str(), attributes) != 0;
}

// The callers pass the C runtime's errno, whose texts the runtime holds.
std::string ErrorMessage(int code) {
  std::string text = std::strerror(code);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // Trimmed the same way as on Linux, so callers get messages of the same shape on both systems.
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace platform
