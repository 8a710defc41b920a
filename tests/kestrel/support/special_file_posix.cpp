#include "kestrel/support/special_file.h"

#include <sys/stat.h>

namespace testing_support {

bool MakeFifo(const boost::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

}  // namespace testing_support
