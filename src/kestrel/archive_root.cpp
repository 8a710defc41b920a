#include "kestrel/archive_root.h"

#include "base/file_util.h"
#include "base/host_util.h"
#include "base/path.h"

namespace kes {

namespace {

const wchar_t kSeparators[] = L"\\/";

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsAbsolute(const std::wstring& path) { return base::GetRootLength(path) > 0; }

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
  const size_t root = base::GetRootLength(path);
  while (path.size() > root && IsSeparator(path.back())) path.pop_back();
  return path;
}

}  // namespace

std::wstring NormalizeArchiveRoot(const std::wstring& root) {
  if (root.empty()) return root;
  return base::WithSystemSeparators(WithoutTrailingSeparators(IsAbsolute(root) ? root : MakeAbsolute(root)));
}

bool GetArchiveRootUncForm(const std::wstring& root, std::wstring& out) {
  if (base::IsUncPath(root) || !base::IsNetworkPath(root)) {
    out = root;
    return true;
  }
  return base::GetUncPath(root, out);
}

}  // namespace kes
