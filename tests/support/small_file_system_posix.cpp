/*
 * Mounts a 64 MiB tmpfs over the folder and puts errno's text in why when that fails; unmounting
 * detaches at once, even while files there are still open.
 */
#include "support/small_file_system.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace testing_support {

bool MountSmallFileSystem(const boost::filesystem::path& folder, std::string* why) {
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64m") == 0) return true;
  *why = std::strerror(errno);
  return false;
}

void UnmountSmallFileSystem(const boost::filesystem::path& folder) { ::umount2(folder.c_str(), MNT_DETACH); }

}  // namespace testing_support
