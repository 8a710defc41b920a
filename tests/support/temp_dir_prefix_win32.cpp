/*
 * Defines the name prefix that this build's test folders start with.
 */
#include "support/temp_dir_prefix.h"

namespace testing_support {

const char kTestFolderPrefix[] = "kestrel-wintest-";

}  // namespace testing_support
