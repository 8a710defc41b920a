#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tabulix_test {

// Every file of a folder, name to contents.
std::vector<std::pair<std::string, std::string>> FolderFiles(const std::string& folder);

}  // namespace tabulix_test
