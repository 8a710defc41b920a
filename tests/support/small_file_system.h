#pragma once

// A small file system of the test's own mounted over a folder, so that a
// child can fill its disk without filling the machine's (Linux: a 64 MiB
// tmpfs, for which the test needs the right to mount).

#include <string>

#include <boost/filesystem/path.hpp>

namespace testing_support {

// False, with the reason in `why`, where none can be mounted.
bool MountSmallFileSystem(const boost::filesystem::path& folder, std::string* why);
void UnmountSmallFileSystem(const boost::filesystem::path& folder);

}  // namespace testing_support
