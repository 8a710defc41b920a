// The xBase layer given a damaged DBF file beside valid companions.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "support/xbase_drive.h"

// KESTREL_FUZZ_WRITE_TABLE=<folder> writes the valid table there and
// exits: the xBase targets' seeds were made so.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("KESTREL_FUZZ_WRITE_TABLE")) {
    fuzz_support::WriteValidTable(folder);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::DriveTableWith(fuzz_support::XbaseFile::kDbf, data, size);
  return 0;
}
