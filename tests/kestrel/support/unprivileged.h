#pragma once

// Permission faults cannot be shown to the superuser, whom file permissions
// do not stop, and the tests may well run as the superuser. For the life of
// a ScopedUnprivileged the process's effective user is "nobody", to whom
// the test's own folder tree is handed first; the superuser comes back at
// its end. For a test that runs as an ordinary user nothing changes.

#include <boost/filesystem/path.hpp>

namespace testing_support {

// Whether a folder whose permissions are taken away keeps this process from
// listing it: not for the superuser, nor on Windows.
bool PermissionsStopThisProcess();

// Linux only.
class ScopedUnprivileged {
 public:
  // `tree` (links not followed) is given to "nobody" before the switch.
  explicit ScopedUnprivileged(const boost::filesystem::path& tree);
  ~ScopedUnprivileged();
  ScopedUnprivileged(const ScopedUnprivileged&) = delete;
  ScopedUnprivileged& operator=(const ScopedUnprivileged&) = delete;

 private:
  bool switched_ = false;
};

}  // namespace testing_support
