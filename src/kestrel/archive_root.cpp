#include "kestrel/archive_root.h"

#include "base/file_util.h"
#include "base/host_util.h"
#include "base/path.h"

namespace kes {

namespace {

const wchar_t kSeparators[] = L"\\/";

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Length of the root name: a drive ("C:") or a network name ("\\server").
size_t RootNameLength(const std::wstring& path) {
  if (path.size() >= 2 && path[1] == L':' && !IsSeparator(path[0])) return 2;
  if (path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2])) {
    size_t end = path.find_first_of(kSeparators, 2);
    return end == std::wstring::npos ? path.size() : end;
  }
  return 0;
}

// Length of the root name and the one separator after it, if any.
size_t RootLength(const std::wstring& path) {
  size_t length = RootNameLength(path);
  if (length < path.size() && IsSeparator(path[length])) ++length;
  return length;
}

bool IsAbsolute(const std::wstring& path) { return RootLength(path) > 0; }

// The relative path's elements joined onto the current folder, "." and
// empty elements dropped.
std::wstring MakeAbsolute(const std::wstring& relative) {
  std::wstring path = base::GetCurrentDir();
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find_first_of(kSeparators, start);
    if (end == std::wstring::npos) end = relative.size();
    const std::wstring element = relative.substr(start, end - start);
    if (!element.empty() && element != L".") path = base::JoinPath(path, element);
    start = end + 1;
  }
  return path;
}

std::wstring WithoutTrailingSeparators(std::wstring path) {
  const size_t root = RootLength(path);
  while (path.size() > root && IsSeparator(path.back())) path.pop_back();
  return path;
}

}  // namespace

std::wstring NormalizeArchiveRoot(const std::wstring& root) {
  if (root.empty()) return root;
  return WithoutTrailingSeparators(IsAbsolute(root) ? root : MakeAbsolute(root));
}

bool GetArchiveRootUncForm(const std::wstring& root, std::wstring& out) {
  if (base::IsUncPath(root) || !base::IsNetworkPath(root)) {
    out = root;
    return true;
  }
  return base::GetUncPath(root, out);
}

}  // namespace kes
