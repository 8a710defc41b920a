#include "support/child_end.h"

#include <signal.h>

namespace testing_support {

bool WasKilled(const ChildResult& result) { return !result.exited && result.signal == SIGKILL; }

int MinusOneExitCode() { return 255; }

}  // namespace testing_support
