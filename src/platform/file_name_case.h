#pragma once

// Windows' file systems ignore letter case, and the legacy archives and
// tables come from them: a fixed name such as "FILEDATA.TXT" may be stored
// as "filedata.txt". The system finds such names the way Windows would.

#include <string>

namespace platform {

// The name under which `name` exists in `dir` (UTF-8): `name` itself when
// an entry of exactly that name exists, else the first listed entry whose
// name equals it ignoring ASCII case, else `name` unchanged (for a path
// that does not exist yet). Only names are compared; no entry is opened.
std::string FindEntryIgnoringCase(const std::string& dir, const std::string& name);

// The same lookup, `found` set as above, also telling whether the entry is
// there: true when a stat of the found name would succeed (links
// followed). Costs no second look where the lookup already knows.
bool FindExistingEntryIgnoringCase(const std::string& dir, const std::string& name,
                                   std::string& found);

}  // namespace platform
