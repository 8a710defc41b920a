#pragma once

// Stand-in for SHGetSpecialFolderPathW without its create flag. The
// machine's shared folders live under $WINHOST_ROOT.

#include <string>

namespace platform {

// Folder ids as the shell numbers them (CSIDL_*).
constexpr int kCsidlCommonAppData = 35;    // $WINHOST_ROOT/ProgramData
constexpr int kCsidlCommonDocuments = 46;  // $WINHOST_ROOT/Users/Public/Documents

// The folder of `csidl`. False, with `out` untouched, for an id this
// machine does not know and for a folder that does not exist, since the
// shell creates nothing unless asked to.
bool GetSpecialFolderPath(int csidl, std::wstring* out);

}  // namespace platform
