#include "support/machine_dir.h"

#include <cstdlib>

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace testing_support {

namespace {

// Under Wine the stand-in driver is a Linux module behind the host's
// unixODBC: it reads WINHOST_ROOT from the environment Wine was started
// with, which a Windows process cannot change. scripts/wine-run.sh makes a
// fresh folder for every program it runs, names it there, and names it
// here, as a Windows path, in KESTREL_WINE_WINHOST_ROOT.
const char* HarnessMachineFolder() {
  const char* folder = std::getenv("KESTREL_WINE_WINHOST_ROOT");
  return (folder != nullptr && *folder != '\0') ? folder : nullptr;
}

}  // namespace

MachineDir::MachineDir() {
  if (const char* folder = HarnessMachineFolder()) {
    path_ = folder;
  } else {
    temp_.reset(new TempDir);
    path_ = temp_->path();
  }
  winhost_.reset(new ScopedEnv("WINHOST_ROOT", path_.string()));
}

// The harness's folder outlives the test; the next test of the same
// program starts from it empty, as it would from a fresh one.
MachineDir::~MachineDir() {
  if (temp_) return;
  boost::system::error_code ec;
  for (fs::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
    boost::system::error_code ignored;
    fs::remove_all(it->path(), ignored);
  }
}

// Narrow paths are UTF-8, the programs' code page (cmake/PlatformTwins.cmake).
std::string MachineDir::Utf8(const std::string& relative) const {
  if (temp_) return temp_->Utf8(relative);
  return (relative.empty() ? path_ : path_ / relative).string();
}

std::wstring MachineDir::Wide(const std::string& relative) const {
  if (temp_) return temp_->Wide(relative);
  return (relative.empty() ? path_ : path_ / relative).wstring();
}

}  // namespace testing_support
