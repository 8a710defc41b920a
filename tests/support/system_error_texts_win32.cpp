/*
 * Gives the Windows system message for each expected error; unlike the errno texts, each of the
 * four comes from its own Win32 code, so path and file kinds may read differently.
 */
#include "support/system_error_texts.h"

#include <windows.h>

#include "platform/system_error.h"

namespace testing_support {

std::string FileNotFoundText() { return platform::SystemErrorMessage(ERROR_FILE_NOT_FOUND); }
std::string PathNotFoundText() { return platform::SystemErrorMessage(ERROR_PATH_NOT_FOUND); }
std::string AlreadyExistsText() { return platform::SystemErrorMessage(ERROR_ALREADY_EXISTS); }
std::string FileExistsText() { return platform::SystemErrorMessage(ERROR_FILE_EXISTS); }

}  // namespace testing_support
