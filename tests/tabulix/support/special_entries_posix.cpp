/*
 * Makes a FIFO or symbolic link with the POSIX calls; true on success.
 */
#include "tabulix/support/special_entries.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tabulix_test {

bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0644) == 0; }

bool MakeLink(const std::string& target, const std::string& path) {
  return ::symlink(target.c_str(), path.c_str()) == 0;
}

}  // namespace tabulix_test
