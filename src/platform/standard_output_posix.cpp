#include "platform/standard_output.h"

#include <iostream>

namespace platform {

// Standard output has no text mode here.
void WriteUnchanged(const std::string& bytes) { std::cout << bytes << std::flush; }

}  // namespace platform
