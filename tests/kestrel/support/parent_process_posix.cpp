#include "kestrel/support/parent_process.h"

#include <unistd.h>

namespace testing_support {

uint32_t ParentProcessId() { return static_cast<uint32_t>(::getppid()); }

}  // namespace testing_support
