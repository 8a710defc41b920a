#pragma once

// ASCII-only text helpers: SQL Server's names and keywords compare ignoring
// case, and the stand-in folds ASCII letters only (never a global locale).

#include <string>

namespace platform {
namespace sqlserver {

std::string FoldAscii(const std::string& text);
bool EqualsIgnoringCase(const std::string& a, const std::string& b);
bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix);
// Drops blanks and tabs at both ends.
std::string TrimBlanks(const std::string& text);

}  // namespace sqlserver
}  // namespace platform
