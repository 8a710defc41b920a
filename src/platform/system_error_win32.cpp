#include "platform/system_error.h"

#include "platform/win32_text.h"

namespace platform {

std::string SystemErrorMessage(int code) { return win32::SystemMessage(static_cast<DWORD>(code)); }

}  // namespace platform
