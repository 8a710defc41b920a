#include "platform/sqlserver/tsql_tokens.h"

#include <algorithm>

#include "platform/sqlserver/ascii_text.h"

namespace platform {
namespace sqlserver {

namespace {

bool IsWordChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '@' ||
         c == '#' || c == '$' || u >= 0x80;
}

// The end of a quoted run opened at `begin` and closed by `close`, where a
// doubled `close` stands for itself.
size_t SkipQuoted(const std::string& text, size_t begin, char close) {
  size_t i = begin + 1;
  while (i < text.size()) {
    if (text[i] == close) {
      if (i + 1 < text.size() && text[i + 1] == close) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return text.size();
}

std::vector<Token> Tokenize(const std::string& text) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (text.compare(i, 2, "--") == 0) {
      const size_t eol = text.find('\n', i);
      i = eol == std::string::npos ? text.size() : eol + 1;
    } else if (text.compare(i, 2, "/*") == 0) {
      const size_t close = text.find("*/", i + 2);
      i = close == std::string::npos ? text.size() : close + 2;
    } else if (c == '\'') {
      const size_t end = SkipQuoted(text, i, '\'');
      tokens.push_back({Token::Type::kString, i, end});
      i = end;
    } else if (c == '"' || c == '[') {
      const size_t end = SkipQuoted(text, i, c == '"' ? '"' : ']');
      tokens.push_back({Token::Type::kQuotedName, i, end});
      i = end;
    } else if (IsWordChar(c)) {
      size_t end = i;
      while (end < text.size() && IsWordChar(text[end])) ++end;
      tokens.push_back({Token::Type::kWord, i, end});
      i = end;
    } else {
      tokens.push_back({Token::Type::kPunct, i, i + 1});
      ++i;
    }
  }
  return tokens;
}

}  // namespace

TsqlText::TsqlText(const std::string& text) : text_(text), tokens_(Tokenize(text)) {}

std::string TsqlText::Text(size_t i) const {
  return text_.substr(tokens_[i].begin, tokens_[i].end - tokens_[i].begin);
}

bool TsqlText::IsWord(size_t i, const char* word) const {
  return i < tokens_.size() && tokens_[i].type == Token::Type::kWord && EqualsIgnoringCase(Text(i), word);
}

bool TsqlText::IsPunct(size_t i, char c) const {
  return i < tokens_.size() && tokens_[i].type == Token::Type::kPunct && text_[tokens_[i].begin] == c;
}

bool TsqlText::IsName(size_t i) const {
  return i < tokens_.size() &&
         (tokens_[i].type == Token::Type::kWord || tokens_[i].type == Token::Type::kQuotedName);
}

bool TsqlText::OnlySemicolonsFrom(size_t i) const {
  for (; i < tokens_.size(); ++i) {
    if (!IsPunct(i, ';')) return false;
  }
  return true;
}

size_t TsqlText::ClosingParen(size_t open) const {
  int depth = 0;
  for (size_t i = open; i < tokens_.size(); ++i) {
    if (IsPunct(i, '(')) ++depth;
    if (IsPunct(i, ')') && --depth == 0) return i;
  }
  return tokens_.size();
}

std::string Unquote(const std::string& name) {
  if (name.size() < 2 || (name[0] != '[' && name[0] != '"')) return name;
  const char close = name[0] == '[' ? ']' : '"';
  std::string plain;
  for (size_t i = 1; i + 1 < name.size(); ++i) {
    plain.push_back(name[i]);
    if (name[i] == close) ++i;
  }
  return plain;
}

std::string ApplyEdits(const std::string& text, std::vector<TextEdit> edits) {
  std::sort(edits.begin(), edits.end(), [](const TextEdit& a, const TextEdit& b) {
    return a.begin < b.begin || (a.begin == b.begin && a.end < b.end);
  });
  std::string out;
  size_t done = 0;
  for (const TextEdit& edit : edits) {
    out.append(text, done, edit.begin - done);
    out.append(edit.text);
    done = edit.end;
  }
  out.append(text, done, std::string::npos);
  return out;
}

}  // namespace sqlserver
}  // namespace platform
