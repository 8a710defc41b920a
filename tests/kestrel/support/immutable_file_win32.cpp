#include "kestrel/support/immutable_file.h"

namespace testing_support {

// Windows would refuse the rename and the removal through an access rule
// that denies DELETE, which Wine, keeping no access rules, does not
// enforce: the tests that need it skip themselves.
bool SetImmutable(const std::string&, bool) { return false; }

}  // namespace testing_support
