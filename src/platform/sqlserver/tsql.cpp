#include "platform/sqlserver/tsql.h"

#include <vector>

#include "platform/sqlserver/tsql_create_table.h"
#include "platform/sqlserver/tsql_tokens.h"

namespace platform {
namespace sqlserver {

namespace {

bool TranslateUse(const TsqlText& statement, Translation* translation, DiagRecord* error) {
  if (!statement.IsName(1) || !statement.OnlySemicolonsFrom(2)) {
    *error = ServerError("42000", 102, "Incorrect syntax near 'USE'.");
    return false;
  }
  translation->kind = Translation::Kind::kUse;
  translation->database = Unquote(statement.Text(1));
  return true;
}

bool IsNumber(const TsqlText& statement, size_t i) {
  if (i >= statement.size() || statement.at(i).type != Token::Type::kWord) return false;
  const std::string text = statement.Text(i);
  return text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
}

// The text of a '...' literal, its doubled quotes single again.
std::string StringValue(const std::string& literal) {
  std::string value;
  for (size_t i = 1; i + 1 < literal.size(); ++i) {
    value.push_back(literal[i]);
    if (literal[i] == '\'') ++i;
  }
  return value;
}

// RAISERROR(<text>, <severity>, <state>) [WITH LOG]: only a literal text,
// without substitution arguments.
bool TranslateRaiserror(const TsqlText& statement, Translation* translation, DiagRecord* error) {
  const size_t text = statement.IsWord(2, "N") ? 3 : 2;
  const bool well_formed =
      statement.IsPunct(1, '(') && text < statement.size() &&
      statement.at(text).type == Token::Type::kString && statement.IsPunct(text + 1, ',') &&
      IsNumber(statement, text + 2) && statement.IsPunct(text + 3, ',') &&
      IsNumber(statement, text + 4) && statement.IsPunct(text + 5, ')');
  const bool with_log = statement.IsWord(text + 6, "WITH") && statement.IsWord(text + 7, "LOG");
  if (!well_formed || !statement.OnlySemicolonsFrom(text + (with_log ? 8 : 6))) {
    *error = ServerError("42000", 102, "Incorrect syntax near 'RAISERROR'.");
    return false;
  }
  translation->severity = std::stoi(statement.Text(text + 2));
  if (translation->severity > 25) translation->severity = 25;
  if (translation->severity > 18 && !with_log) {
    *error = ServerError("42000", 2754,
                         "Error severity levels greater than 18 can only be specified by members "
                         "of the sysadmin role, using the WITH LOG option.");
    return false;
  }
  translation->kind = Translation::Kind::kRaiseError;
  translation->message = StringValue(statement.Text(text));
  return true;
}

// Finds "OUTPUT INSERTED.<col>[, INSERTED.<col>...]" at the top level of an
// INSERT, followed by VALUES, SELECT or DEFAULT VALUES. On success `*first`
// and `*last` are the clause's first and last tokens and `columns` the
// column list for RETURNING.
bool FindOutputClause(const TsqlText& statement, size_t* first, size_t* last, std::string* columns) {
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

std::string TranslateOutputInserted(const std::string& text, const TsqlText& statement) {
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

// N'...' is a Unicode literal to the server; every SQLite literal is one.
void NationalLiteralEdits(const TsqlText& statement, std::vector<TextEdit>* edits) {
  for (size_t i = 1; i < statement.size(); ++i) {
    const Token& prefix = statement.at(i - 1);
    if (statement.at(i).type == Token::Type::kString && statement.IsWord(i - 1, "N") &&
        prefix.end == statement.at(i).begin) {
      edits->push_back({prefix.begin, prefix.end, ""});
    }
  }
}

// LEN counts the characters without the trailing blanks.
void LenEdits(const TsqlText& statement, std::vector<TextEdit>* edits) {
  for (size_t i = 0; i + 1 < statement.size(); ++i) {
    if (!statement.IsWord(i, "LEN") || !statement.IsPunct(i + 1, '(')) continue;
    if (i > 0 && statement.IsPunct(i - 1, '.')) continue;  // a column named len
    const size_t close = statement.ClosingParen(i + 1);
    if (close == statement.size()) continue;  // left for SQLite to refuse
    edits->push_back({statement.at(i).begin, statement.at(i + 1).end, "length(rtrim("});
    edits->push_back({statement.at(close).begin, statement.at(close).end, ", ' '))"});
  }
}

}  // namespace

bool TranslateTsql(const std::string& text, Translation* translation, DiagRecord* error) {
  const TsqlText statement(text);
  *translation = Translation();
  if (statement.IsWord(0, "USE")) return TranslateUse(statement, translation, error);
  if (statement.IsWord(0, "RAISERROR")) return TranslateRaiserror(statement, translation, error);
  std::vector<TextEdit> edits;
  if (!TableDefinitionEdits(statement, &edits, error)) return false;
  NationalLiteralEdits(statement, &edits);
  LenEdits(statement, &edits);
  const std::string sql = edits.empty() ? text : ApplyEdits(text, edits);
  const TsqlText edited(sql);
  translation->sql = edited.IsWord(0, "INSERT") ? TranslateOutputInserted(sql, edited) : sql;
  return true;
}

}  // namespace sqlserver
}  // namespace platform
