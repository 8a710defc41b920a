// Only the test build of the tool compiles this file (see kill_point.h).

#include "platform/c4/kill_point.h"

#include "platform/named_kill_point.h"

namespace c4 {

void ReachKillPoint(const char* name) {
  static platform::NamedPoint hold("TABULIX_HOLD_AT");
  platform::ReachNamedKillPoint("TABULIX_KILL_AT", name);
  if (hold.Hit(name)) platform::HoldAtPoint("TABULIX_HOLD_FIFO");
}

}  // namespace c4
