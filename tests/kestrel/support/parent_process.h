#pragma once

// The process that started this one, for a stand-in tool that ends its
// caller midway as a power cut would.

#include <cstdint>

namespace testing_support {

// 0 when it cannot be told.
uint32_t ParentProcessId();

}  // namespace testing_support
