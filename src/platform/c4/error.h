#pragma once

// How the layer's inner parts report a failure: the library's error code
// (the e4 values of c4dll.h) and a sentence for a person, which names the
// file and what is wrong with it.

#include <string>

namespace c4 {

struct Error {
  int code = 0;
  std::string text;

  // Always returns false, so a failing step can end with `return err->Fail(...)`.
  bool Fail(int error_code, std::string message) {
    code = error_code;
    text = std::move(message);
    return false;
  }
};

}  // namespace c4
