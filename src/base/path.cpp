#include "base/path.h"

#include <vector>

#include "base/code_page.h"
#include "base/string_util.h"
#include "platform/file_system.h"

namespace base {

namespace {

const wchar_t kSeparators[] = L"\\/";

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool EndsWithSeparator(const std::wstring& path) { return !path.empty() && IsSeparator(path.back()); }

// Length of the root name: a drive ("C:") or a network name ("\\server").
size_t RootNameLength(const std::wstring& path) {
  if (path.size() >= 2 && path[1] == L':' && !IsSeparator(path[0])) return 2;
  if (path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2])) {
    size_t end = path.find_first_of(kSeparators, 2);
    return end == std::wstring::npos ? path.size() : end;
  }
  return 0;
}

bool HasRootDirectory(const std::wstring& path) {
  size_t root_name = RootNameLength(path);
  return root_name < path.size() && IsSeparator(path[root_name]);
}

struct Element {
  std::wstring text;  // separators written as '/', so they never decide a comparison
  size_t end;         // where the element ends in the path text
  bool is_root_directory;
};

// The path's elements: the root name, the root directory, the names, and
// "." for a trailing separator.
std::vector<Element> SplitElements(const std::wstring& path) {
  std::vector<Element> elements;
  size_t pos = RootNameLength(path);
  if (pos > 0) {
    std::wstring root_name = path.substr(0, pos);
    for (wchar_t& c : root_name) {
      if (IsSeparator(c)) c = L'/';
    }
    elements.push_back({root_name, pos, false});
  }
  if (pos < path.size() && IsSeparator(path[pos])) elements.push_back({L"/", pos + 1, true});
  while (pos < path.size() && IsSeparator(path[pos])) ++pos;
  while (pos < path.size()) {
    size_t end = path.find_first_of(kSeparators, pos);
    if (end == std::wstring::npos) end = path.size();
    elements.push_back({path.substr(pos, end - pos), end, false});
    pos = end;
    while (pos < path.size() && IsSeparator(path[pos])) ++pos;
    if (end < path.size() && pos == path.size()) elements.push_back({L".", pos, false});
  }
  return elements;
}

// One trailing separator removed, unless it is the root directory itself.
std::wstring WithoutTrailingSeparator(const std::wstring& folder) {
  if (!EndsWithSeparator(folder) || folder.size() - 1 == RootNameLength(folder)) return folder;
  return folder.substr(0, folder.size() - 1);
}

// Number of leading elements of `path` equal to all of `folder`'s; 0 when
// `folder` is not a proper leading part.
size_t LeadingMatch(const std::vector<Element>& path, const std::vector<Element>& folder) {
  if (folder.empty() || folder.size() >= path.size()) return 0;
  for (size_t i = 0; i < folder.size(); ++i) {
    if (path[i].text != folder[i].text) return 0;
  }
  return folder.size();
}

std::wstring LastElement(const std::wstring& path) {
  if (EndsWithSeparator(path)) return L".";
  size_t sep = path.find_last_of(kSeparators);
  size_t start = sep == std::wstring::npos ? RootNameLength(path) : sep + 1;
  if (sep == std::wstring::npos && start == path.size()) return path;  // "C:" alone
  return path.substr(start);
}

}  // namespace

std::wstring JoinPath(const std::wstring& a, const std::wstring& b) {
  if (b.empty()) return a;
  if (a.empty() || IsSeparator(a.back()) || a.back() == L':' || IsSeparator(b.front())) return a + b;
  return a + platform::kPathSeparator + b;
}

std::wstring WithSystemSeparators(std::wstring path) {
  if (platform::kPathSeparator == L'/') return path;
  for (wchar_t& c : path) {
    if (c == L'/') c = platform::kPathSeparator;
  }
  return path;
}

std::string JoinPath(const std::string& a, const std::string& b) {
  return WideToUtf8(JoinPath(Utf8ToWide(a), Utf8ToWide(b)));
}

std::wstring GetParentPath(const std::wstring& path) {
  size_t root_name = RootNameLength(path);
  bool root_dir = HasRootDirectory(path);
  size_t root_end = root_name + (root_dir ? 1 : 0);
  if (path.size() <= root_end) return root_dir ? path.substr(0, root_name) : std::wstring();

  size_t end;
  if (EndsWithSeparator(path)) {
    end = path.size() - 1;  // the last element is the "." a trailing separator stands for
  } else {
    size_t sep = path.find_last_of(kSeparators);
    end = (sep == std::wstring::npos || sep < root_end) ? root_end : sep + 1;
  }
  while (end > root_end && IsSeparator(path[end - 1])) --end;
  return path.substr(0, end);
}

std::string GetParentPath(const std::string& path) { return WideToUtf8(GetParentPath(Utf8ToWide(path))); }

std::wstring GetExtension(const std::wstring& path) {
  std::wstring name = LastElement(path);
  if (name == L"." || name == L"..") return std::wstring();
  size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}

bool IsUnderDir(const std::wstring& path, const std::wstring& folder) {
  // A folder given with a trailing separator ends in a "." element and so
  // never matches; callers rely on that exact test.
  return LeadingMatch(SplitElements(path), SplitElements(folder)) > 0;
}

std::wstring RebasePath(const std::wstring& path, const std::wstring& old_root,
                        const std::wstring& new_root) {
  // Unlike IsUnderDir, a root written with a trailing separator is the same
  // root here: the archive root reaches this from user input in either form.
  std::vector<Element> path_elements = SplitElements(path);
  std::vector<Element> root_elements = SplitElements(WithoutTrailingSeparator(old_root));
  size_t count = LeadingMatch(path_elements, root_elements);
  if (count == 0) return path;
  // A root ending in its root directory ("C:\") is replaced without that
  // separator, so the rest of the path keeps its own.
  if (root_elements.back().is_root_directory) --count;
  size_t prefix_end = count == 0 ? 0 : path_elements[count - 1].end;
  return new_root + path.substr(prefix_end);
}

std::wstring ReplaceInPath(const std::wstring& path, const std::wstring& replacement,
                           const std::wstring& token) {
  if (token.empty()) return path;
  std::wstring value = replacement;
  if (EndsWithSeparator(value)) value.pop_back();
  std::wstring result = path;
  ReplaceAll(result, token, value);
  return result;
}

size_t GetRootLength(const std::wstring& path) {
  size_t length = RootNameLength(path);
  if (length < path.size() && IsSeparator(path[length])) ++length;
  return length;
}

}  // namespace base
