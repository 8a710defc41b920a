#include "kestrel/support/special_file.h"

namespace testing_support {

bool MakeFifo(const boost::filesystem::path&) { return false; }

}  // namespace testing_support
