/*
 * Implements the Windows special-file makers, which never make a FIFO. A folder target gets a
 * junction, built by hand as reparse data set on a new empty folder; other targets get a symbolic
 * link. Each link is checked afterwards for the reparse-point attribute.
 */
#include "kestrel/support/special_file.h"

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>

namespace testing_support {

namespace {

// The reparse data of a junction (a mount point): the header, then the
// substitute name ("\??\" and the target) and the print name (the target),
// each ending in a null.
std::vector<char> JunctionData(const std::wstring& target) {
  const std::wstring substitute = L"\\??\\" + target;
  const size_t names_bytes = (substitute.size() + 1 + target.size() + 1) * sizeof(wchar_t);
  const size_t header = 8;  // tag, data length, reserved
  const size_t offsets = 8;  // the two names' offsets and lengths
  std::vector<char> data(header + offsets + names_bytes, '\0');
  const auto put_word = [&data](size_t at, size_t value) {
    const WORD word = static_cast<WORD>(value);
    std::memcpy(&data[at], &word, sizeof(word));
  };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(&data[0], &tag, sizeof(tag));
  // The data length excludes the 8-byte header, giving 36 in the example. Name offsets count from
  // byte 16 and lengths exclude the null: the substitute sits at 0 for 16 bytes, the print name at
  // 18 for 8.
  put_word(4, offsets + names_bytes);
  put_word(8, 0);
  put_word(10, substitute.size() * sizeof(wchar_t));
  put_word(12, (substitute.size() + 1) * sizeof(wchar_t));
  put_word(14, target.size() * sizeof(wchar_t));
  std::memcpy(&data[16], substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
  std::memcpy(&data[16 + (substitute.size() + 1) * sizeof(wchar_t)], target.c_str(),
              (target.size() + 1) * sizeof(wchar_t));
  return data;
}

// Wine answers some calls that make links with success and makes none.
bool IsLink(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool MakeJunction(const std::wstring& target, const std::wstring& link) {
  if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
  // Backup semantics let CreateFileW open a folder, and the reparse flag opens the folder itself
  // so its reparse point can be set.
  const HANDLE folder =
      CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  bool made = false;
  if (folder != INVALID_HANDLE_VALUE) {
    std::vector<char> data = JunctionData(target);
    DWORD returned = 0;
    made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, data.data(),
                           static_cast<DWORD>(data.size()), nullptr, 0, &returned, nullptr) != 0;
    CloseHandle(folder);
  }
  made = made && IsLink(link);
  // On any failure the empty folder made above is removed, so no plain folder is left where the
  // link was wanted.
  if (!made) RemoveDirectoryW(link.c_str());
  return made;
}

}  // namespace

bool MakeFifo(const boost::filesystem::path&) { return false; }

bool MakeLink(const boost::filesystem::path& target, const boost::filesystem::path& link) {
  // Normalized with backslashes, since the junction stores the target text as given.
  const std::wstring to = target.lexically_normal().make_preferred().wstring();
  const std::wstring at = link.lexically_normal().make_preferred().wstring();
  if (boost::filesystem::is_directory(target)) return MakeJunction(to, at);
  return CreateSymbolicLinkW(at.c_str(), to.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
         IsLink(at);
}

}  // namespace testing_support
