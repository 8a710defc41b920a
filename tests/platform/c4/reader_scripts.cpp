#include "reader_scripts.h"

#include <sys/wait.h>

#include <cstdio>

#include <boost/filesystem/operations.hpp>

namespace c4_test {

namespace {

// Debian's interpreters, where the Debian modules are; the first on the
// path otherwise.
std::string Interpreter(const char* debian_path, const char* name) {
  return boost::filesystem::exists(debian_path) ? debian_path : name;
}

}  // namespace

std::string ScriptPath(const std::string& name) { return std::string(C4_SCRIPTS_DIR) + "/" + name; }

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

Output Run(const std::string& command) {
  Output out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  std::string text;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  int status = ::pclose(pipe);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

Output Python(const std::string& script_path, const std::string& arguments) {
  return Run(Interpreter("/usr/bin/python3", "python3") + " " + Quoted(script_path) + " " + arguments);
}

Output Perl(const std::string& script_path, const std::string& arguments) {
  return Run(Interpreter("/usr/bin/perl", "perl") + " " + Quoted(script_path) + " " + arguments);
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::vector<std::string> WithoutEmptyLast(std::vector<std::string> lines) {
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace c4_test
