#pragma once

// The texts of the error numbers the file library reports in its "system"
// category: errno values on Linux, but the system's own error codes
// (GetLastError) on Windows, which the C runtime's strerror does not know.

#include <string>

namespace platform {

// The system's message for such a code, without trailing line breaks and
// without a final full stop (as ErrorMessage of platform/file_system.h).
std::string SystemErrorMessage(int code);

}  // namespace platform
