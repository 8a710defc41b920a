#include "kestrel/support/unprivileged.h"

#include <unistd.h>

#include <stdexcept>
#include <string>

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace testing_support {

namespace {

constexpr uid_t kNobody = 65534;

void GiveToNobody(const fs::path& path) {
  if (lchown(path.c_str(), kNobody, static_cast<gid_t>(-1)) != 0) {
    throw std::runtime_error("cannot hand " + path.string() + " to nobody");
  }
}

}  // namespace

bool PermissionsStopThisProcess() { return geteuid() != 0; }

ScopedUnprivileged::ScopedUnprivileged(const fs::path& tree) {
  if (geteuid() != 0) return;
  GiveToNobody(tree);
  for (fs::recursive_directory_iterator it(tree), end; it != end; ++it) GiveToNobody(it->path());
  if (seteuid(kNobody) != 0) throw std::runtime_error("cannot become nobody");
  switched_ = true;
}

ScopedUnprivileged::~ScopedUnprivileged() {
  if (switched_ && seteuid(0) != 0) std::terminate();
}

}  // namespace testing_support
