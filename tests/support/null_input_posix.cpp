/*
 * Puts /dev/null on descriptor 0 while the object lives, keeping a duplicate of the old input that
 * the destructor puts back and then closes.
 */
#include "support/null_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace testing_support {

ScopedNullInput::ScopedNullInput() {
  const int null = ::open("/dev/null", O_RDONLY);
  if (null < 0) throw std::runtime_error("cannot open /dev/null");
  saved_ = ::dup(STDIN_FILENO);
  ::dup2(null, STDIN_FILENO);
  ::close(null);
}

ScopedNullInput::~ScopedNullInput() {
  ::dup2(static_cast<int>(saved_), STDIN_FILENO);
  ::close(static_cast<int>(saved_));
}

}  // namespace testing_support
