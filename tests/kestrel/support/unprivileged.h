#pragma once

// Permission faults cannot be shown to the superuser, whom file permissions
// do not stop, and the tests may well run as the superuser. For the life of
// a ScopedUnprivileged the process's effective user is "nobody", to whom
// the test's own folder tree is handed first; the superuser comes back at
// its end. For a test that runs as an ordinary user nothing changes.
//
// "nobody" may not reach the build: the clone may sit in a folder that only
// its owner enters. A program the case runs as nobody is run from a copy
// (ProgramCopy), with its tools and the ODBC registration of ODBCSYSINI;
// the copy goes at the end.

#include <memory>
#include <string>

#include <boost/filesystem/path.hpp>

namespace testing_support {

class ProgramCopy;
class ScopedEnv;

// Whether a folder whose permissions are taken away keeps this process from
// listing it: not for the superuser, nor on Windows.
bool PermissionsStopThisProcess();

// Linux only.
class ScopedUnprivileged {
 public:
  // `tree` (links not followed) is given to "nobody" before the switch;
  // `program`, when given, is the program the case starts.
  explicit ScopedUnprivileged(const boost::filesystem::path& tree, const std::string& program = "");
  ~ScopedUnprivileged();
  ScopedUnprivileged(const ScopedUnprivileged&) = delete;
  ScopedUnprivileged& operator=(const ScopedUnprivileged&) = delete;

  // Whether the case can run: false, with no switch, only where "nobody"
  // cannot reach what the case gives it (the tree; the program's copy and
  // the machine folder of WINHOST_ROOT, which the program reads), as where
  // the temporary folder lets no other user in; unreachable() names it and
  // says why.
  bool ready() const { return unreachable_.empty(); }
  const std::string& unreachable() const { return unreachable_; }
  // The program to start: its copy where the process became "nobody".
  const std::string& program() const { return program_; }

 private:
  void SwitchBack();

  bool switched_ = false;
  std::string unreachable_;
  std::string program_;
  std::unique_ptr<ProgramCopy> copy_;
  std::unique_ptr<ScopedEnv> odbcsysini_;
};

}  // namespace testing_support
