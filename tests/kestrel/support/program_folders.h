#pragma once

// The machine's shared folders as the program run as a child finds them:
// the server's configuration under the common documents, the program's log
// and reports under the common application data. On Linux they lie in the
// test's machine folder; on Windows they are the system's, which the tests
// that write them share one at a time (MACHINE_FOLDERS), so what a test's
// runs wrote there is removed before and after it.

#include <boost/filesystem/path.hpp>

namespace testing_support {

class ProgramFolders {
 public:
  explicit ProgramFolders(const boost::filesystem::path& machine);
  ~ProgramFolders();
  ProgramFolders(const ProgramFolders&) = delete;
  ProgramFolders& operator=(const ProgramFolders&) = delete;

  // The server's configuration, naming `archive` as its archive root.
  void WriteConfig(const boost::filesystem::path& archive) const;
  // "ProgramData/PQ": the program's reports and log, the migrated list.
  boost::filesystem::path DataDir() const { return app_data_ / "PQ"; }
  boost::filesystem::path ReportDir() const { return DataDir() / "QoraMigrationTool"; }

 private:
  void RemoveWritten() const;

  boost::filesystem::path documents_;
  boost::filesystem::path app_data_;
};

}  // namespace testing_support
