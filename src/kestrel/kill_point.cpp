// Only the test build of the program compiles this file (see kill_point.h).

#include "kestrel/kill_point.h"

#include "platform/named_kill_point.h"

namespace kes {

void ReachKillPoint(const char* name) { platform::ReachNamedKillPoint("KESTREL_KILL_AT", name); }

}  // namespace kes
