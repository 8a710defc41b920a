// Removing trees, emptying folders and clearing the read-only attribute.

#include <chrono>
#include <thread>
#include <vector>

#include "base/file_util.h"
#include "base/file_util_internal.h"

namespace fs = boost::filesystem;
using boost::system::error_code;

namespace base {

using internal::SetErrorText;
using internal::ToFsPath;

bool RemoveAll(const std::wstring& path, std::string* error) {
  error_code ec;
  fs::remove_all(ToFsPath(path), ec);
  if (ec) {
    SetErrorText(error, ec);
    return false;
  }
  return true;
}

bool RemoveAll(const std::string& path, std::string* error) { return RemoveAll(Utf8ToWide(path), error); }

void RemovePath(const std::wstring& path) {
  error_code ignored;
  fs::remove(ToFsPath(path), ignored);
}

void RemovePath(const std::string& path) { RemovePath(Utf8ToWide(path)); }

bool ClearDirectory(const std::wstring& folder, std::string* error) {
  // Listed first, so that removing never disturbs the listing. The entries
  // stay in the file library's own form: a name that is not valid UTF-8
  // would not survive a trip through wide text, and removing the altered
  // name would "succeed" on a path that does not exist.
  std::vector<fs::path> entries;
  error_code ec;
  fs::directory_iterator it(ToFsPath(folder), ec), end;
  for (; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  for (size_t i = 0; !ec && i < entries.size(); ++i) fs::remove_all(entries[i], ec);
  if (ec) {
    SetErrorText(error, ec);
    return false;
  }
  return true;
}

namespace {

bool ClearReadOnlyNative(const fs::path& path) {
  error_code ec;
  if (!internal::Exists(fs::status(path, ec))) return false;
  bool read_only = false;
  if (!platform::IsReadOnly(path.string(), read_only)) return false;
  return !read_only || platform::SetReadOnly(path.string(), false);
}

}  // namespace

bool ClearReadOnly(const std::wstring& path) { return ClearReadOnlyNative(ToFsPath(path)); }

bool ClearReadOnlyRecursive(const std::wstring& path) {
  error_code ec;
  fs::file_status status = fs::status(ToFsPath(path), ec);
  if (!internal::Exists(status)) return false;
  if (!fs::is_directory(status)) return ClearReadOnly(path);

  fs::recursive_directory_iterator it(ToFsPath(path), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    error_code entry_ec;
    // Links are skipped: what they point to may lie outside the tree.
    if (!fs::is_regular_file(it->symlink_status(entry_ec))) continue;
    // The listed path as it is: a name that is not valid UTF-8 would not
    // survive a trip through wide text.
    if (!ClearReadOnlyNative(it->path())) return false;
  }
  return !ec;
}

void RemoveAllAsync(const std::wstring& path, int tries) {
  if (path.empty() || !PathExists(path)) return;
  std::thread([path, tries] { RemoveAllWithRetry(path, tries); }).detach();
}

void RemoveAllWithRetry(const std::wstring& path, int tries) {
  for (int i = 0; i < tries; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::seconds(Fibonacci(i)));
    if (RemoveAll(path)) return;
  }
}

int Fibonacci(int n) { return n <= 1 ? n : Fibonacci(n - 2) + Fibonacci(n - 1); }

}  // namespace base
