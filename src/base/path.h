#pragma once

// Path texts, worked out without touching the file system. Both `\` and `/`
// are read as separators; a drive such as "C:" and a network name such as
// "\\server" are roots of their own, so that paths written on Windows
// (legacy databases, configuration) are understood as Windows reads them.

#include <string>

namespace base {

// a and b with the system's separator (platform::kPathSeparator) between
// them, unless a is empty or ends in a separator or a colon, or b begins
// with a separator. An empty b gives a.
std::wstring JoinPath(const std::wstring& a, const std::wstring& b);
std::string JoinPath(const std::string& a, const std::string& b);

// The path with every separator written as the system writes it: on
// Windows each '/' becomes '\'; elsewhere the path is returned unchanged
// ('\' is an ordinary character in a Linux name).
std::wstring WithSystemSeparators(std::wstring path);

// The path without its last element and the separators before it. The
// root's own separator stays: C:\a gives C:\, C:\ gives C:, a gives "".
std::wstring GetParentPath(const std::wstring& path);
std::string GetParentPath(const std::string& path);

// The last element's extension with its dot (".jrn"), or empty.
std::wstring GetExtension(const std::wstring& path);

// Length of the path's root: its root name (a drive "C:" or a network name
// "\\server") and the one separator after it, if any; 0 for a relative path.
size_t GetRootLength(const std::wstring& path);

// Whether `path` lies below `folder`, comparing element by element
// (case-sensitive, whichever separator was used). A path is not below
// itself, and a folder written with a trailing separator never matches
// (its last element is "."): D:\repo\p1 is not below D:\repo\.
bool IsUnderDir(const std::wstring& path, const std::wstring& folder);

// When `path` lies below `old_root`, its leading old root is replaced by
// `new_root`; otherwise the path is returned unchanged.
std::wstring RebasePath(const std::wstring& path, const std::wstring& old_root,
                        const std::wstring& new_root);

// Every occurrence of `token` in `path` replaced by `replacement` without
// one trailing separator. An empty token leaves the path unchanged.
std::wstring ReplaceInPath(const std::wstring& path, const std::wstring& replacement,
                           const std::wstring& token);

}  // namespace base
