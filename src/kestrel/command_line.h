#pragma once

// The upgrade tool's command line and its start-up configuration load.
//
//   kestrel [-d] [-c] [-f] [-r] ROOT
//
// Both functions log under their names and print what the person at the
// console must see; false means the run ends with -1.

#include <string>

namespace kes {

// Reads the options. `archive_root` receives ROOT as given, `report_level`
// 1 for -d (else 0), `check` whether -c was given and `force` whether -f
// was. False after help (-h), a parse error, an empty root, or (without -f)
// a root on a mapped drive whose network name cannot be had; help, the
// empty root and the drive failure wait for the console's acknowledgement.
bool ParseCmdLine(int argc, const wchar_t* const* argv, std::wstring* archive_root,
                  int* report_level, bool* check, bool* force);

// Loads the imaging server's "config.json" into the configuration object.
// False, with a critical log line, when the file is missing or unreadable;
// `failure` (when given) then holds that line's text.
bool LoadQoraConfig(std::string* failure = nullptr);

}  // namespace kes
