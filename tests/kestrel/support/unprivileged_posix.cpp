/*
 * Linux side of ScopedUnprivileged. As the superuser, the constructor hands the tree to "nobody",
 * copies the program when one is named, and lowers only the effective user. It then checks that
 * every path it handed over can be entered, and switches back at once when one cannot. As an
 * ordinary user it does nothing.
 */
#include "kestrel/support/unprivileged.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "support/program_copy.h"
#include "support/temp_dir.h"

namespace fs = boost::filesystem;

namespace testing_support {

namespace {

constexpr uid_t kNobody = 65534;

void GiveToNobody(const fs::path& path) {
  // lchown changes a link itself, never its target; the group, given as -1, stays as it was.
  if (lchown(path.c_str(), kNobody, static_cast<gid_t>(-1)) != 0) {
    throw std::runtime_error("cannot hand " + path.string() + " to nobody");
  }
}

// The first of the paths that this process, as the user it is now, cannot
// reach (enter, or run), with the system's reason; empty when it reaches
// them all.
std::string FirstUnreachable(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    // AT_EACCESS checks with the effective user, which at this point is already "nobody".
    if (faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) != 0) {
      return "\"nobody\" cannot reach " + path + ": " + std::strerror(errno);
    }
  }
  return "";
}

}  // namespace

bool PermissionsStopThisProcess() { return geteuid() != 0; }

ScopedUnprivileged::ScopedUnprivileged(const fs::path& tree, const std::string& program) : program_(program) {
  if (geteuid() != 0) return;
  GiveToNobody(tree);
  for (fs::recursive_directory_iterator it(tree), end; it != end; ++it) GiveToNobody(it->path());
  std::vector<std::string> reached = {tree.string()};
  if (!program.empty()) {
    copy_ = std::make_unique<ProgramCopy>(program);
    program_ = copy_->program();
    reached.push_back(program_);
    if (!copy_->odbcsysini().empty()) {
      odbcsysini_ = std::make_unique<ScopedEnv>("ODBCSYSINI", copy_->odbcsysini());
      reached.push_back(copy_->odbcsysini());
    }
    const char* machine = std::getenv("WINHOST_ROOT");
    if (machine != nullptr && *machine != '\0') reached.push_back(machine);
  }
  // Only the effective user changes; the real user stays the superuser, which lets seteuid(0)
  // succeed later.
  if (seteuid(kNobody) != 0) throw std::runtime_error("cannot become nobody");
  switched_ = true;
  unreachable_ = FirstUnreachable(reached);
  if (!unreachable_.empty()) SwitchBack();
}

ScopedUnprivileged::~ScopedUnprivileged() { SwitchBack(); }

void ScopedUnprivileged::SwitchBack() {
  // A process that cannot become the superuser again ends here rather than run the next tests as
  // "nobody".
  if (switched_ && seteuid(0) != 0) std::terminate();
  switched_ = false;
}

}  // namespace testing_support
