/*
 * On Windows the mount always fails with its reason, and unmounting has nothing to undo.
 */
#include "support/small_file_system.h"

namespace testing_support {

bool MountSmallFileSystem(const boost::filesystem::path&, std::string* why) {
  *why = "Windows mounts no file system of a process's own over a folder";
  return false;
}

void UnmountSmallFileSystem(const boost::filesystem::path&) {}

}  // namespace testing_support
