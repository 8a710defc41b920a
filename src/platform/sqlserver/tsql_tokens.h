#pragma once

// A T-SQL statement split into tokens, for the translation of the few
// constructs SQLite does not speak, and edits made to its text by token.

#include <string>
#include <vector>

namespace platform {
namespace sqlserver {

struct Token {
  enum class Type { kWord, kQuotedName, kString, kPunct };
  Type type;
  size_t begin;
  size_t end;
};

// The tokens of a statement text, blanks and comments left out. The text
// must outlive it.
class TsqlText {
 public:
  explicit TsqlText(const std::string& text);

  size_t size() const { return tokens_.size(); }
  const Token& at(size_t i) const { return tokens_[i]; }
  std::string Text(size_t i) const;

  bool IsWord(size_t i, const char* word) const;
  bool IsPunct(size_t i, char c) const;
  bool IsName(size_t i) const;
  // True when only semicolons follow token `i - 1`.
  bool OnlySemicolonsFrom(size_t i) const;
  // The ')' that closes the '(' at token `open`, or size() when none does.
  size_t ClosingParen(size_t open) const;

 private:
  const std::string& text_;
  std::vector<Token> tokens_;
};

// A name without its quotes: [a]]b] -> a]b, "a""b" -> a"b.
std::string Unquote(const std::string& name);

// The text from `begin` to `end` replaced with `text`.
struct TextEdit {
  size_t begin;
  size_t end;
  std::string text;
};

// `edits` must not overlap.
std::string ApplyEdits(const std::string& text, std::vector<TextEdit> edits);

}  // namespace sqlserver
}  // namespace platform
