#include "kestrel/support/unprivileged.h"

#include <stdexcept>

#include "support/program_copy.h"
#include "support/temp_dir.h"

namespace testing_support {

// The permissions boost can set on Windows are only the read-only
// attribute, which keeps no one from listing a folder.
bool PermissionsStopThisProcess() { return false; }

// There is no user to switch to: the tests that would are Linux-only, and
// one that tries anyway fails rather than runs as the same user.
ScopedUnprivileged::ScopedUnprivileged(const boost::filesystem::path&, const std::string&) {
  throw std::logic_error("no switch to an unprivileged user on Windows");
}

ScopedUnprivileged::~ScopedUnprivileged() = default;

}  // namespace testing_support
