#include "kestrel/support/unprivileged.h"

namespace testing_support {

// The permissions boost can set on Windows are only the read-only
// attribute, which keeps no one from listing a folder.
bool PermissionsStopThisProcess() { return false; }

}  // namespace testing_support
