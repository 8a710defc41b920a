#include "platform/sqlserver/tsql.h"

#include <vector>

#include "platform/sqlserver/ascii_text.h"

namespace platform {
namespace sqlserver {

namespace {

struct Token {
  enum class Type { kWord, kQuotedName, kString, kPunct };
  Type type;
  size_t begin;
  size_t end;
};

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

// Splits a statement into tokens, leaving out blanks and comments.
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

class Statement {
 public:
  explicit Statement(const std::string& text) : text_(text), tokens_(Tokenize(text)) {}

  size_t size() const { return tokens_.size(); }
  const Token& at(size_t i) const { return tokens_[i]; }
  std::string Text(size_t i) const {
    return text_.substr(tokens_[i].begin, tokens_[i].end - tokens_[i].begin);
  }

  bool IsWord(size_t i, const char* word) const {
    return i < tokens_.size() && tokens_[i].type == Token::Type::kWord && EqualsIgnoringCase(Text(i), word);
  }
  bool IsPunct(size_t i, char c) const {
    return i < tokens_.size() && tokens_[i].type == Token::Type::kPunct && text_[tokens_[i].begin] == c;
  }
  bool IsName(size_t i) const {
    return i < tokens_.size() &&
           (tokens_[i].type == Token::Type::kWord || tokens_[i].type == Token::Type::kQuotedName);
  }
  // True when only semicolons follow token `i - 1`.
  bool OnlySemicolonsFrom(size_t i) const {
    for (; i < tokens_.size(); ++i) {
      if (!IsPunct(i, ';')) return false;
    }
    return true;
  }

 private:
  const std::string& text_;
  std::vector<Token> tokens_;
};

// A name without its quotes: [a]]b] -> a]b, "a""b" -> a"b.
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

bool TranslateUse(const Statement& statement, Translation* translation, DiagRecord* error) {
  if (!statement.IsName(1) || !statement.OnlySemicolonsFrom(2)) {
    *error = ServerError("42000", 102, "Incorrect syntax near 'USE'.");
    return false;
  }
  translation->kind = Translation::Kind::kUse;
  translation->database = Unquote(statement.Text(1));
  return true;
}

// Finds "OUTPUT INSERTED.<col>[, INSERTED.<col>...]" at the top level of an
// INSERT, followed by VALUES, SELECT or DEFAULT VALUES. On success `*first`
// and `*last` are the clause's first and last tokens and `columns` the
// column list for RETURNING.
bool FindOutputClause(const Statement& statement, size_t* first, size_t* last, std::string* columns) {
  int depth = 0;
  for (size_t i = 1; i < statement.size(); ++i) {
    if (statement.IsPunct(i, '(')) ++depth;
    if (statement.IsPunct(i, ')')) --depth;
    if (depth != 0 || !statement.IsWord(i, "OUTPUT")) continue;
    size_t k = i + 1;
    columns->clear();
    while (statement.IsWord(k, "INSERTED") && statement.IsPunct(k + 1, '.') &&
           (statement.IsName(k + 2) || statement.IsPunct(k + 2, '*'))) {
      if (!columns->empty()) columns->append(", ");
      columns->append(statement.Text(k + 2));
      k += 3;
      if (!statement.IsPunct(k, ',')) break;
      ++k;
    }
    if (columns->empty() ||
        !(statement.IsWord(k, "VALUES") || statement.IsWord(k, "SELECT") || statement.IsWord(k, "DEFAULT"))) {
      return false;
    }
    *first = i;
    *last = k - 1;
    return true;
  }
  return false;
}

std::string TranslateOutputInserted(const std::string& text, const Statement& statement) {
  size_t first = 0;
  size_t last = 0;
  std::string columns;
  if (!FindOutputClause(statement, &first, &last, &columns)) return text;
  // RETURNING goes after the statement's last token that is not a ';'.
  size_t end_token = statement.size() - 1;
  while (end_token > last && statement.IsPunct(end_token, ';')) --end_token;
  const size_t clause_begin = statement.at(first).begin;
  const size_t clause_end = statement.at(last).end;
  const size_t statement_end = statement.at(end_token).end;
  return text.substr(0, clause_begin) + text.substr(clause_end, statement_end - clause_end) + " RETURNING " +
         columns + text.substr(statement_end);
}

}  // namespace

bool TranslateTsql(const std::string& text, Translation* translation, DiagRecord* error) {
  const Statement statement(text);
  *translation = Translation();
  if (statement.IsWord(0, "USE")) return TranslateUse(statement, translation, error);
  translation->sql = statement.IsWord(0, "INSERT") ? TranslateOutputInserted(text, statement) : text;
  return true;
}

}  // namespace sqlserver
}  // namespace platform
