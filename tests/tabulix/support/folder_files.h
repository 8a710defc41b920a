#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tabulix_test {

// Every file of a folder, name to contents.
std::vector<std::pair<std::string, std::string>> FolderFiles(const std::string& folder);

// Every entry below `folder`, links not followed and nothing but regular
// files read: "<relative path> <kind> <size> <checksum of the contents>",
// sorted.
std::vector<std::string> TreeListing(const std::string& folder);

}  // namespace tabulix_test
