#pragma once

// The check that -f switches off: a migration is meant for the archive that
// the imaging server works on, so a root that is not the configured
// "patientRootDir" is migrated only when the person at the console agrees.

#include <string>

namespace kes {

// True when `unc_root` (the root's UNC form) and the loaded configuration's
// patient root are the same file-system object. Otherwise warns, shows both
// roots (`given_root` as on the command line), asks "Do you want to
// continue? y/n:" and reads one character from standard input: 'y' or 'Y'
// continues; any other answer, and the end of input, cancels (false).
bool ConfirmArchiveRoot(const std::wstring& given_root, const std::wstring& unc_root);

}  // namespace kes
