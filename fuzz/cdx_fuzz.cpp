// The xBase layer given a damaged CDX file beside valid companions.

#include <cstddef>
#include <cstdint>

#include "support/xbase_drive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::DriveTableWith(fuzz_support::XbaseFile::kCdx, data, size);
  return 0;
}
