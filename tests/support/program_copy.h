#pragma once

// A program that a test starts as another user, who may not reach the build
// it lies in: a clone may sit in a folder that only its owner enters (one
// made with mktemp -d, or root's home). The copy lies in a fresh folder
// that every user may enter, and goes with the object. It holds the
// program's folder whole, so that the tools the program starts from beside
// it come along, and, when ODBCSYSINI is set, the ODBC registration there
// with the drivers it names by their full paths.

#include <string>

#include <boost/filesystem/path.hpp>

#include "support/temp_dir.h"

namespace testing_support {

class ProgramCopy {
 public:
  explicit ProgramCopy(const std::string& program);
  ProgramCopy(const ProgramCopy&) = delete;
  ProgramCopy& operator=(const ProgramCopy&) = delete;

  const std::string& program() const { return program_; }
  // The copied registration's folder, for ODBCSYSINI; empty when
  // ODBCSYSINI was not set.
  const std::string& odbcsysini() const { return odbcsysini_; }

 private:
  TempDir dir_;
  std::string program_;
  std::string odbcsysini_;
};

}  // namespace testing_support
