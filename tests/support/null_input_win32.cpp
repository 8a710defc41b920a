#include "support/null_input.h"

#include <windows.h>

#include <stdexcept>

namespace testing_support {

// The console is asked through the standard input handle, which is what is
// swapped; the C runtime's descriptor 0 is left alone.
ScopedNullInput::ScopedNullInput() {
  const HANDLE null = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (null == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open NUL");
  saved_ = reinterpret_cast<intptr_t>(GetStdHandle(STD_INPUT_HANDLE));
  SetStdHandle(STD_INPUT_HANDLE, null);
}

ScopedNullInput::~ScopedNullInput() {
  CloseHandle(GetStdHandle(STD_INPUT_HANDLE));
  SetStdHandle(STD_INPUT_HANDLE, reinterpret_cast<HANDLE>(saved_));
}

}  // namespace testing_support
