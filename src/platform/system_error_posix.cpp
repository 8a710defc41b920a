#include "platform/system_error.h"

#include "platform/file_system.h"

namespace platform {

// Here the system's codes are errno values.
std::string SystemErrorMessage(int code) { return ErrorMessage(code); }

}  // namespace platform
