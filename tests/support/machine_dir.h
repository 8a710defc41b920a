#pragma once

// The machine folder (WINHOST_ROOT) of a test that reaches the SQL Server
// stand-in: fresh for the test, emptied when the test ends.

#include <memory>
#include <string>

#include <boost/filesystem/path.hpp>

#include "support/temp_dir.h"

namespace testing_support {

class MachineDir {
 public:
  MachineDir();
  ~MachineDir();
  MachineDir(const MachineDir&) = delete;
  MachineDir& operator=(const MachineDir&) = delete;

  const boost::filesystem::path& path() const { return path_; }
  // The folder joined with a relative name, as UTF-8 and as wide text.
  std::string Utf8(const std::string& relative = "") const;
  std::wstring Wide(const std::string& relative = "") const;

 private:
  std::unique_ptr<TempDir> temp_;  // when the folder is the test's own
  boost::filesystem::path path_;
  std::unique_ptr<ScopedEnv> winhost_;
};

}  // namespace testing_support
