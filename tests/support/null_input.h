#pragma once

// Standard input from the null device for the life of the object, so that
// code under test that waits for a key at a terminal never waits, even when
// the tests are run from a console.

#include <cstdint>

namespace testing_support {

class ScopedNullInput {
 public:
  ScopedNullInput();
  ~ScopedNullInput();
  ScopedNullInput(const ScopedNullInput&) = delete;
  ScopedNullInput& operator=(const ScopedNullInput&) = delete;

 private:
  // The input it replaced: a descriptor on Linux, a handle on Windows.
  intptr_t saved_ = -1;
};

}  // namespace testing_support
