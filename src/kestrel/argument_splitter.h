#pragma once

// Repairs the argument vector that the platform makes from a command line in
// which the archive root is quoted and ends in a backslash: "D:\repo\" -d
// reaches the program as the one argument D:\repo" -d, since the backslash
// escapes the closing quote. Every argument holding a double quote is cut at
// that quote, and the text after it at every blank, so that the example
// gives D:\repo and -d again.

#include <string>
#include <vector>

namespace kes {

class ArgumentSplitter {
 public:
  // `argv` holds `argc` arguments, the program path first. Each argument
  // with a double quote gives: the text before the first quote, when not
  // empty, then every non-empty piece of the text after it cut at blanks
  // (the character 32 only; later quotes stay as they are). Arguments
  // without a quote pass unchanged.
  ArgumentSplitter(int argc, const wchar_t* const* argv);
  ArgumentSplitter(const ArgumentSplitter&) = delete;
  ArgumentSplitter& operator=(const ArgumentSplitter&) = delete;

  // The count and array for the command-line parser; valid while this
  // object lives.
  int argc() const { return static_cast<int>(pointers_.size()); }
  const wchar_t* const* argv() const { return pointers_.data(); }

  const std::vector<std::wstring>& arguments() const { return arguments_; }

 private:
  void Add(const std::wstring& argument);

  std::vector<std::wstring> arguments_;
  std::vector<const wchar_t*> pointers_;
};

}  // namespace kes
