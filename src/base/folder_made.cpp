#include "base/folder_made.h"

#include "base/code_page.h"
#include "base/file_util.h"

namespace base {

bool EnsureDirectories(const std::wstring& path, std::string* error, bool* created) {
  std::string create_error;
  const bool made = CreateDirectories(path, &create_error);
  if (created) *created = made;
  if (made || IsDirectory(path)) return true;
  if (error) *error = create_error;
  return false;
}

bool EnsureDirectories(const std::string& path, std::string* error, bool* created) {
  return EnsureDirectories(Utf8ToWide(path), error, created);
}

}  // namespace base
