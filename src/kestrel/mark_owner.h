#pragma once

// The process that writes a migration's mark names itself in it, so that a
// later run tells a running migration from an interrupted one even where
// the archive lock cannot (its file removed by hand on a file system that
// locks no folder).

#include <json/value.h>

namespace kes {

// Adds this machine's name, this process's id and its creation time.
void NameThisProcess(Json::Value& mark);

// Whether `mark` names a process of this machine that still runs. A mark of
// another machine, or without the process (an earlier version's), does not.
bool NamesRunningProcess(const Json::Value& mark);

}  // namespace kes
