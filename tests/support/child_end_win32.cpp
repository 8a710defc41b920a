#include "support/child_end.h"

namespace testing_support {

bool WasKilled(const ChildResult& result) { return result.exited && result.exit_code == 137; }

int MinusOneExitCode() { return -1; }

}  // namespace testing_support
