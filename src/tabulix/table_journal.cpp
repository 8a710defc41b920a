#include "tabulix/table_journal.h"

#include <filesystem>
#include <sstream>
#include <system_error>

#include "platform/c4/kill_point.h"
#include "platform/c4/raw_file.h"
#include "platform/contained_file.h"
#include "platform/file_swap.h"
#include "platform/file_system.h"
#include "tabulix/argument_checks.h"

namespace tabulix {

namespace {

constexpr const char* kHeader = "tabulix progress record ";
constexpr const char* kNewSuffix = c4::kProgressRecordUpdateSuffix;
// A record this tool writes is a few hundred bytes.
constexpr size_t kMaxRecordBytes = 4096;

std::filesystem::path PathOf(const std::string& utf8) { return std::filesystem::u8path(utf8); }

// What has the name, never what a link there leads to.
std::filesystem::file_status EntryStatus(const std::string& path) {
  std::error_code ec;
  return std::filesystem::symlink_status(PathOf(path), ec);
}

bool Exists(const std::string& path) { return std::filesystem::exists(EntryStatus(path)); }

// Whatever else has the record's name (a link, a FIFO, a folder, a huge
// file) was not written by this tool and is never opened or read through.
bool IsSmallRegularFile(const std::string& path) {
  if (!std::filesystem::is_regular_file(EntryStatus(path))) return false;
  std::error_code ec;
  const auto size = std::filesystem::file_size(PathOf(path), ec);
  return !ec && size <= kMaxRecordBytes;
}

std::string NotARecord(const std::string& path) {
  return path + " is not a progress record of this tool: move it away";
}

std::string Text(const TableJournal& journal) {
  std::ostringstream text;
  text << kHeader << kJournalVersion << "\nkind=" << journal.kind << "\nstage=" << journal.stage << "\n";
  if (!journal.number.empty()) text << "number=" << journal.number << "\n";
  if (journal.stage == "add") text << "rows=" << journal.rows << "\n";
  for (const JournalPair& pair : journal.pairs) {
    text << "pair=" << pair.fresh << "|" << pair.table << "|" << pair.fresh_id << "|" << pair.table_id << "\n";
  }
  text << "end\n";
  return text.str();
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1) {
    parts.push_back(text.substr(start, end - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

// A row count as this tool writes it: plain digits, no sign, no more than
// a table can hold.
bool ParseRows(const std::string& text, long* rows) {
  constexpr long kMostRows = 2147483647;
  if (text.empty() || text.size() > 10) return false;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > kMostRows) return false;
  *rows = static_cast<long>(value);
  return true;
}

bool Parse(const std::string& text, TableJournal* journal) {
  std::vector<std::string> lines = Split(text, '\n');
  if (lines.size() < 4) return false;
  if (lines[0] == kHeader + std::to_string(kJournalVersion)) {
    journal->version = kJournalVersion;
  } else if (lines[0] == kHeader + std::string("1")) {
    journal->version = 1;
  } else {
    return false;
  }
  bool ended = false, has_rows = false;
  for (size_t i = 1; i < lines.size() && !ended; ++i) {
    const std::string& line = lines[i];
    const size_t equals = line.find('=');
    const std::string key = line.substr(0, equals);
    const std::string value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
    if (line == "end") {
      ended = true;
    } else if (key == "kind") {
      journal->kind = value;
    } else if (key == "stage") {
      journal->stage = value;
    } else if (key == "number") {
      journal->number = value;
    } else if (key == "rows") {
      if (!ParseRows(value, &journal->rows)) return false;
      has_rows = true;
    } else if (key == "pair") {
      std::vector<std::string> parts = Split(value, '|');
      if (parts.size() != 4 || parts[0].empty() || parts[1].empty() || parts[2].empty()) return false;
      journal->pairs.push_back({parts[0], parts[1], parts[2], parts[3]});
    } else {
      return false;
    }
  }
  if (!ended) return false;
  if (journal->kind == "convert") {
    return journal->number.empty() && !has_rows &&
           ((journal->stage == "build" && journal->pairs.empty()) ||
            (journal->stage == "swap" && journal->pairs.size() == 3));
  }
  if (journal->kind != "write" || !journal->pairs.empty()) return false;
  if (journal->stage == "add") return journal->number.empty() && has_rows;
  // The number passed the command's own check before it was recorded.
  return (journal->stage == "update" || journal->stage == "delete") && !has_rows &&
         IsUsablePatientNumber(journal->number);
}

bool Fail(const std::string& what, const std::error_code& ec, std::string* error) {
  *error = what + ": " + ec.message();
  return false;
}

}  // namespace

std::string JournalPath(const std::string& folder) { return c4::ProgressRecordPath(folder); }

bool WriteJournal(const std::string& folder, const TableJournal& journal, std::string* error) {
  const std::string path = JournalPath(folder);
  const std::string next = path + kNewSuffix;
  // Made afresh: a link left under the name would lead the write elsewhere.
  const std::filesystem::file_status status = EntryStatus(next);
  std::error_code ec;
  if (std::filesystem::exists(status) &&
      (std::filesystem::is_directory(status) || !std::filesystem::remove(PathOf(next), ec))) {
    *error = "cannot write " + next + ": something that is no file of this tool has the name";
    return false;
  }
  {
    const std::string text = Text(journal);
    c4::RawFile out;
    c4::Error err;
    if (!out.Create(next, false, &err) || !out.WriteAt(0, text.data(), text.size(), &err)) {
      out.Close();
      if (out.path() == next) std::filesystem::remove(PathOf(next), ec);
      *error = err.text.empty() ? "cannot write " + next : err.text;
      return false;
    }
  }
  C4_KILL_POINT("journal-sync");
  if (!platform::SyncToDisk(next, error)) return false;
  C4_KILL_POINT("journal-rename");
  if (!platform::RenameReplacing(next, path, error)) return false;
  C4_KILL_POINT("journal-folder-sync");
  return platform::SyncToDisk(folder, error);
}

int ReadJournal(const std::string& folder, TableJournal* journal, std::string* error) {
  const std::string path = JournalPath(folder);
  const std::string next = path + kNewSuffix;
  *journal = TableJournal();
  if (Exists(next) && !IsSmallRegularFile(next)) {
    *error = NotARecord(next);
    return -1;
  }
  if (!Exists(path)) return 0;
  std::string text;
  const platform::ContainedRead read =
      IsSmallRegularFile(path) ? platform::ReadContainedFile(folder, path, kMaxRecordBytes, &text, nullptr)
                               : platform::ContainedRead::kNotRegular;
  // The run that wrote it may just have removed it.
  if (read == platform::ContainedRead::kUnreadable && !Exists(path)) return 0;
  if (read != platform::ContainedRead::kRead || !Parse(text, journal)) {
    *error = NotARecord(path);
    return -1;
  }
  return 1;
}

bool RemoveJournal(const std::string& folder, std::string* error) {
  const std::string path = JournalPath(folder);
  C4_KILL_POINT("journal-remove");
  for (const std::string& name : {path + kNewSuffix, path}) {
    std::error_code ec;
    std::filesystem::remove(PathOf(name), ec);
    if (ec) return Fail("cannot remove " + name, ec, error);
  }
  return true;
}

}  // namespace tabulix
