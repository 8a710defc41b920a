#pragma once

// The archive root as the run works on it, from the text given on the
// command line.

#include <string>

namespace kes {

// The root made absolute (a relative root is taken from the current folder,
// its "." elements dropped) and without trailing separators, so that ROOT,
// ROOT/ and ROOT// name one archive with one text, and the folders derived
// from it ("Quarantine", "%ImageRepo%" paths) are the same. A drive or
// file-system root keeps its one separator ("/", "C:\"); a root written with
// a drive ("C:\repo", "C:") or a network name ("\\server\share") counts as
// absolute. Its separators are the system's (C:/repo is C:\repo on
// Windows), as in every path built from it. Throws boost::filesystem::filesystem_error when a relative root
// meets a current folder that cannot be read.
std::wstring NormalizeArchiveRoot(const std::wstring& root);

// The root in the form another machine can reach: a root on a mapped
// network drive (Z:\repo) becomes its UNC path (\\server\share\repo); any
// other root (a local folder, a path that starts with a separator) is
// copied unchanged. False, `out` untouched, when the drive is mapped but its
// remote name cannot be had.
bool GetArchiveRootUncForm(const std::wstring& root, std::wstring& out);

}  // namespace kes
