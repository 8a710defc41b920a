// Listing the files of a folder or a folder tree.

#include "base/file_util.h"
#include "base/file_util_internal.h"
#include "base/path.h"
#include "base/string_util.h"

namespace fs = boost::filesystem;
using boost::system::error_code;

namespace base {

namespace {

// Adds the entry when it is a matching regular file. False when its status
// cannot be read; an entry gone since it was listed is merely skipped.
bool AddIfMatching(const fs::directory_entry& entry, const std::wstring& extension,
                   std::vector<std::wstring>& out) {
  error_code ec;
  fs::file_status status = entry.status(ec);
  if (status.type() == fs::status_error) return false;
  if (!fs::is_regular_file(status)) return true;
  std::wstring path = internal::FromFsPath(entry.path());
  if (extension.empty() || AsciiIEquals(GetExtension(path), extension)) out.push_back(path);
  return true;
}

template <typename Iterator>
bool Walk(const fs::path& folder, const std::wstring& extension, std::vector<std::wstring>& out) {
  error_code ec;
  Iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (!AddIfMatching(*it, extension, out)) return false;
  }
  return !ec;
}

}  // namespace

bool ListFiles(const std::wstring& folder, const std::wstring& extension, bool recursive,
               std::vector<std::wstring>& out) {
  fs::path root = internal::ToFsPath(folder);
  error_code ec;
  fs::file_status status = fs::status(root, ec);
  bool unreadable = status.type() == fs::status_error;
  if (!unreadable && !fs::is_directory(status)) return false;

  bool listed = !unreadable && (recursive ? Walk<fs::recursive_directory_iterator>(root, extension, out)
                                          : Walk<fs::directory_iterator>(root, extension, out));
  if (!listed) out.clear();
  return listed;
}

}  // namespace base
