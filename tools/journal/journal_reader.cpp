/*
 * Parses journal text in stages. SplitLines cuts the text into lines. ParseLines checks the
 * version line, parses record lines until the end line, and checks the record count on that end
 * line. Each fault is thrown as a LineError: ParseLines adds the line number and ParseJournal adds
 * the file name. Records collect in a local vector and are appended to the caller's only on
 * success, so a failed read leaves `records` unchanged.
 */
#include "journal/journal_reader.h"

#include <fstream>
#include <set>
#include <sstream>

#include "journal/journal_text.h"

namespace journal {

namespace {

// Carries only the message text, which gains a prefix at each level it passes through.
struct LineError {
  std::string text;
};

// The lines of `text` without their line ends; a CR before the LF is
// dropped too. Throws when the last line has no line end.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      throw LineError{"line " + std::to_string(lines.size() + 1) +
                      ": the file ends inside a line (cut off?)"};
    }
    std::string line = text.substr(start, end - start);
    // Only a single CR directly before the LF is dropped; a CR anywhere else stays in the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

void CheckVersion(const std::vector<std::string>& lines) {
  if (lines.empty()) throw LineError{"the file is empty, not a journal"};
  const std::string& first = lines.front();
  if (first == kVersionLine) return;
  const std::string prefix = kVersionPrefix;
  // A line that starts like a version line gets its own message; for example "KESTREL-JOURNAL 2"
  // is reported as version '2'.
  if (first.compare(0, prefix.size(), prefix) == 0) {
    throw LineError{"line 1: unsupported journal version '" + first.substr(prefix.size()) +
                    "' (this reader reads '" + kVersionLine + "')"};
  }
  throw LineError{std::string("line 1: not a journal, the first line must be '") + kVersionLine +
                  "'"};
}

Field ParseField(const std::string& text, std::set<std::string>& keys) {
  const size_t equals = text.find('=');
  if (equals == std::string::npos) throw LineError{"field '" + text + "' has no '='"};
  Field field;
  field.key = text.substr(0, equals);
  if (!IsName(field.key)) throw LineError{"invalid field name '" + field.key + "'"};
  if (!keys.insert(field.key).second) throw LineError{"field '" + field.key + "' given twice"};
  if (!Unescape(text.substr(equals + 1), field.value)) {
    throw LineError{"field '" + field.key + "' has a bad escape"};
  }
  // The value is checked after unescaping, so the test applies to the stored bytes. A NUL passes
  // IsUtf8 as an ASCII byte, so it is refused separately.
  if (field.value.find('\0') != std::string::npos || !IsUtf8(field.value)) {
    throw LineError{"field '" + field.key + "' is not UTF-8 text"};
  }
  return field;
}

Record ParseRecord(const std::string& line) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Splits on every tab and keeps empty parts. A trailing tab leaves an empty last part, which
  // ParseField rejects because it has no '='.
  for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
    parts.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  parts.push_back(line.substr(start));

  Record record;
  // parts is never empty, because the text after the last tab is always pushed. An empty line
  // yields kind "", which fails IsName.
  record.kind = parts.front();
  if (!IsName(record.kind)) throw LineError{"invalid record kind '" + record.kind + "'"};
  std::set<std::string> keys;
  for (size_t i = 1; i < parts.size(); ++i) record.fields.push_back(ParseField(parts[i], keys));
  return record;
}

// The count of an end line, or -1 when `line` is no end line.
long EndCount(const std::string& line) {
  // Only a line that starts with "END " counts as an end line. A bare "END" goes on to ParseRecord
  // and fails there, because IsName allows no uppercase.
  const std::string word = std::string(kEndWord) + ' ';
  if (line.compare(0, word.size(), word) != 0) return -1;
  const std::string digits = line.substr(word.size());
  // Allowing at most nine digits keeps the value within std::stol's range on every platform.
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    throw LineError{"malformed end line '" + line + "'"};
  }
  return std::stol(digits);
}

void ParseLines(const std::vector<std::string>& lines, std::vector<Record>& records) {
  CheckVersion(lines);
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string where = "line " + std::to_string(i + 1) + ": ";
    try {
      const long count = EndCount(lines[i]);
      if (count < 0) {
        records.push_back(ParseRecord(lines[i]));
        continue;
      }
      // For example, three record lines followed by "END 2" fail here.
      if (static_cast<size_t>(count) != records.size()) {
        throw LineError{"the end line counts " + std::to_string(count) + " records, the file holds " +
                        std::to_string(records.size())};
      }
      // The end line must be the last line; even an empty line after it fails.
      if (i + 1 != lines.size()) throw LineError{"text after the end line"};
      return;
    } catch (const LineError& e) {
      throw LineError{where + e.text};
    }
  }
  // Reached when the lines run out with no end line; this message carries no line number.
  throw LineError{"no end line: the journal is cut off"};
}

}  // namespace

bool ParseJournal(const std::string& text, const std::string& name, std::vector<Record>& records,
                  std::string* error) {
  std::vector<Record> parsed;
  try {
    ParseLines(SplitLines(text), parsed);
  } catch (const LineError& e) {
    if (error) *error = name + ": " + e.text;
    return false;
  }
  records.insert(records.end(), parsed.begin(), parsed.end());
  return true;
}

bool ReadJournalFile(const std::string& path, std::vector<Record>& records, std::string* error) {
  // Binary mode keeps CR bytes unchanged, and SplitLines deals with them itself.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  // An empty file passes this check and is then rejected by CheckVersion as empty.
  if (!in) {
    if (error) *error = path + ": cannot be read";
    return false;
  }
  return ParseJournal(text.str(), path, records, error);
}

}  // namespace journal
