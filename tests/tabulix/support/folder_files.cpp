#include "tabulix/support/folder_files.h"

#include <algorithm>

#include <boost/filesystem/operations.hpp>

#include "support/temp_dir.h"

namespace tabulix_test {

std::vector<std::pair<std::string, std::string>> FolderFiles(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : boost::filesystem::directory_iterator(folder)) {
    files.emplace_back(entry.path().filename().string(), testing_support::ReadFile(entry.path()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace tabulix_test
