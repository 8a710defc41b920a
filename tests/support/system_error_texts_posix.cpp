/*
 * Gives the texts the POSIX platform prints for the expected errors; both not-found kinds come
 * from ENOENT and both exists kinds from EEXIST, so each pair reads the same.
 */
#include "support/system_error_texts.h"

#include <cerrno>

#include "platform/file_system.h"

namespace testing_support {

std::string FileNotFoundText() { return platform::ErrorMessage(ENOENT); }
std::string PathNotFoundText() { return platform::ErrorMessage(ENOENT); }
std::string AlreadyExistsText() { return platform::ErrorMessage(EEXIST); }
std::string FileExistsText() { return platform::ErrorMessage(EEXIST); }

}  // namespace testing_support
