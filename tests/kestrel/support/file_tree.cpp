#include "kestrel/support/file_tree.h"

#include <boost/filesystem/operations.hpp>

#include "support/temp_dir.h"

namespace testing_support {

namespace fs = boost::filesystem;

std::map<std::string, std::string> ReadTree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
    if (fs::is_regular_file(it->symlink_status())) {
      files[fs::relative(it->path(), root).generic_string()] = ReadFile(it->path());
    }
  }
  return files;
}

}  // namespace testing_support
