#include "platform/sqlserver/tsql_create_table.h"

#include <string>

namespace platform {
namespace sqlserver {

namespace {

// The tokens [first, end) of one element of the table's definition list.
struct Element {
  size_t first;
  size_t end;
};

DiagRecord Unsupported(const std::string& what) {
  return DriverError("42000", "The SQL Server stand-in does not support " + what + ".");
}

bool IsTableConstraint(const TsqlText& statement, size_t i) {
  for (const char* word : {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN", "INDEX"}) {
    if (statement.IsWord(i, word)) return true;
  }
  return false;
}

bool IsDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string DoubleQuoted(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted.push_back(c);
    if (c == '"') quoted.push_back('"');
  }
  return quoted + "\"";
}

// nvarchar(n) keeps its size in the declaration, which describes the column,
// and gets the check that refuses a longer value (the database is UTF-16, so
// n characters are 2 * n bytes).
void NvarcharEdits(const TsqlText& statement, size_t name, std::vector<TextEdit>* edits) {
  const size_t type = name + 1;
  if (!statement.IsWord(type, "nvarchar") || !statement.IsPunct(type + 1, '(') ||
      !statement.IsPunct(type + 3, ')')) {
    return;
  }
  const size_t close_end = statement.at(type + 3).end;
  if (statement.IsWord(type + 2, "max")) {
    edits->push_back({statement.at(type).begin, close_end, "[nvarchar(max)]"});
    return;
  }
  const std::string size = statement.Text(type + 2);
  if (!IsDigits(size)) return;
  const std::string column = statement.Text(name);
  edits->push_back({close_end, close_end,
                    " CONSTRAINT " + DoubleQuoted(Unquote(column) + "_length") + " CHECK (length(CAST(" +
                        column + " AS BLOB)) <= 2 * " + size + ")"});
}

size_t FindWord(const TsqlText& statement, const Element& element, const char* word) {
  for (size_t i = element.first; i < element.end; ++i) {
    if (statement.IsWord(i, word)) return i;
  }
  return element.end;
}

// IDENTITY(1,1) on an int primary key is what SQLite's AUTOINCREMENT key
// does: numbers from 1 up, never reused. Any other seed, step, type or key
// would number rows differently, so it is refused.
bool IdentityEdits(const TsqlText& statement, const Element& element, std::vector<TextEdit>* edits,
                   DiagRecord* error) {
  const size_t identity = FindWord(statement, element, "IDENTITY");
  if (identity == element.end) return true;
  size_t last = identity;
  if (statement.IsPunct(identity + 1, '(')) {
    last = identity + 5;
    if (!statement.IsWord(identity + 2, "1") || !statement.IsPunct(identity + 3, ',') ||
        !statement.IsWord(identity + 4, "1") || !statement.IsPunct(last, ')')) {
      *error = Unsupported("an IDENTITY seed or increment other than IDENTITY(1,1)");
      return false;
    }
  }
  const size_t type = element.first + 1;
  const size_t primary = FindWord(statement, element, "PRIMARY");
  if (!(statement.IsWord(type, "int") || statement.IsWord(type, "integer")) || primary + 1 >= element.end ||
      !statement.IsWord(primary + 1, "KEY")) {
    *error = Unsupported("IDENTITY other than on an int column declared PRIMARY KEY");
    return false;
  }
  size_t key = primary + 1;
  if (statement.IsWord(key + 1, "ASC") || statement.IsWord(key + 1, "DESC")) ++key;
  edits->push_back({statement.at(type).begin, statement.at(type).end, "INTEGER"});
  edits->push_back({statement.at(identity).begin, statement.at(last).end, ""});
  edits->push_back({statement.at(key).end, statement.at(key).end, " AUTOINCREMENT"});
  return true;
}

bool ElementEdits(const TsqlText& statement, const Element& element, std::vector<TextEdit>* edits,
                  DiagRecord* error) {
  if (!statement.IsName(element.first) || IsTableConstraint(statement, element.first)) return true;
  NvarcharEdits(statement, element.first, edits);
  return IdentityEdits(statement, element, edits, error);
}

// ALTER TABLE <table> ADD [COLUMN] <column>: the column gets its nvarchar(n)
// check; SQLite cannot add a key column, so IDENTITY is refused.
bool AddColumnEdits(const TsqlText& statement, std::vector<TextEdit>* edits, DiagRecord* error) {
  size_t first = 3;
  while (first < statement.size() && !statement.IsWord(first, "ADD")) ++first;
  if (statement.IsWord(++first, "COLUMN")) ++first;
  size_t end = first;
  while (end < statement.size() && !statement.IsPunct(end, ',') && !statement.IsPunct(end, ';')) ++end;
  const Element element = {first, end};
  if (first >= statement.size() || !statement.IsName(first) || IsTableConstraint(statement, first))
    return true;
  if (FindWord(statement, element, "IDENTITY") != end) {
    *error = Unsupported("IDENTITY in a column added by ALTER TABLE");
    return false;
  }
  NvarcharEdits(statement, first, edits);
  return true;
}

}  // namespace

bool TableDefinitionEdits(const TsqlText& statement, std::vector<TextEdit>* edits, DiagRecord* error) {
  if (statement.IsWord(0, "ALTER") && statement.IsWord(1, "TABLE"))
    return AddColumnEdits(statement, edits, error);
  if (!statement.IsWord(0, "CREATE") || !statement.IsWord(1, "TABLE")) return true;
  size_t open = 2;
  while (open < statement.size() && !statement.IsPunct(open, '(')) {
    if (statement.IsWord(open, "AS")) return true;  // CREATE TABLE ... AS SELECT: no definitions
    ++open;
  }
  const size_t close = statement.ClosingParen(open);
  size_t first = open + 1;
  while (first < close) {
    size_t end = first;
    for (int depth = 0; end < close && !(depth == 0 && statement.IsPunct(end, ',')); ++end) {
      if (statement.IsPunct(end, '(')) ++depth;
      if (statement.IsPunct(end, ')')) --depth;
    }
    if (!ElementEdits(statement, {first, end}, edits, error)) return false;
    first = end + 1;
  }
  return true;
}

}  // namespace sqlserver
}  // namespace platform
