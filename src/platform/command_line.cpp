#include "platform/command_line.h"

namespace platform {

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

void SkipBlanks(const std::wstring& text, size_t& i) {
  while (i < text.size() && IsBlank(text[i])) ++i;
}

// The program: quotes toggle and vanish, nothing is escaped.
std::wstring ReadProgram(const std::wstring& text, size_t& i) {
  std::wstring program;
  bool quoted = false;
  for (; i < text.size() && (quoted || !IsBlank(text[i])); ++i) {
    if (text[i] == L'"') {
      quoted = !quoted;
    } else {
      program.push_back(text[i]);
    }
  }
  return program;
}

// One argument after the program, from its first character that is not a
// blank up to the blank that ends it.
std::wstring ReadArgument(const std::wstring& text, size_t& i) {
  std::wstring argument;
  bool quoted = false;
  while (i < text.size()) {
    size_t backslashes = 0;
    while (i < text.size() && text[i] == L'\\') {
      ++backslashes;
      ++i;
    }
    const bool at_quote = i < text.size() && text[i] == L'"';
    if (!at_quote) {
      argument.append(backslashes, L'\\');
      if (i == text.size() || (!quoted && IsBlank(text[i]))) break;
      argument.push_back(text[i++]);
      continue;
    }
    argument.append(backslashes / 2, L'\\');
    if (backslashes % 2 == 1) {
      argument.push_back(L'"');  // an escaped quote
    } else if (quoted && i + 1 < text.size() && text[i + 1] == L'"') {
      argument.push_back(L'"');  // "" inside quotes
      ++i;
    } else {
      quoted = !quoted;
    }
    ++i;
  }
  return argument;
}

}  // namespace

std::vector<std::wstring> SplitCommandLine(const std::wstring& command_line) {
  std::vector<std::wstring> arguments;
  size_t i = 0;
  SkipBlanks(command_line, i);
  if (i == command_line.size()) return arguments;
  arguments.push_back(ReadProgram(command_line, i));
  for (SkipBlanks(command_line, i); i < command_line.size(); SkipBlanks(command_line, i)) {
    arguments.push_back(ReadArgument(command_line, i));
  }
  return arguments;
}

}  // namespace platform
