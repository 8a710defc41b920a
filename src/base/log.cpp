#include "base/log.h"

#include <cctype>
#include <string>

namespace base {

namespace {

bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Whether the keyword "operator" starts at text[i], rather than a name that
// merely contains it.
bool IsOperatorKeyword(const std::string& text, size_t i) {
  static const std::string kKeyword = "operator";
  if (text.compare(i, kKeyword.size(), kKeyword) != 0) return false;
  const size_t after = i + kKeyword.size();
  return (i == 0 || !IsIdentifierChar(text[i - 1])) &&
         (after >= text.size() || !IsIdentifierChar(text[after]));
}

}  // namespace

std::string QualifiedFunctionName(const char* pretty_function) {
  const std::string text(pretty_function);
  size_t start = 0;  // just after the last blank outside template brackets
  int depth = 0;     // template bracket nesting
  for (size_t i = 0; i < text.size(); ++i) {
    if (depth == 0 && IsOperatorKeyword(text, i)) {
      // An operator's symbol or type may hold blanks and brackets: it runs
      // to the parameter list, except that "()" is a symbol itself.
      i += 8;
      if (text.compare(i, 2, "()") == 0) i += 2;
      while (i < text.size() && text[i] != '(') ++i;
      return text.substr(start, i - start);
    }
    const char c = text[i];
    if (c == '<') {
      ++depth;
    } else if (c == '>' && depth > 0) {
      --depth;
    } else if (depth == 0 && c == ' ') {
      start = i + 1;
    } else if (depth == 0 && c == '(') {
      // An empty name means a bracketed declarator, such as a function
      // returning a function pointer.
      return i > start ? text.substr(start, i - start) : text;
    }
  }
  return text;
}

}  // namespace base
