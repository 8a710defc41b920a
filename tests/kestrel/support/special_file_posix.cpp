/*
 * Implements the POSIX special-file makers: a FIFO with owner-only mode 0600 and a symbolic link.
 * Each returns true when its system call succeeds.
 */
#include "kestrel/support/special_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

bool MakeFifo(const boost::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

bool MakeLink(const boost::filesystem::path& target, const boost::filesystem::path& link) {
  return ::symlink(target.c_str(), link.c_str()) == 0;
}

}  // namespace testing_support
