#pragma once

#include <map>
#include <string>

#include <boost/filesystem/path.hpp>

namespace testing_support {

// Every regular file below `root` with its bytes, by its path relative to
// `root` ('/' between the elements).
std::map<std::string, std::string> ReadTree(const boost::filesystem::path& root);

}  // namespace testing_support
