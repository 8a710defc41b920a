// The commands that only read: get, select, info.

#include <iostream>

#include "base/code_page.h"
#include "platform/standard_output.h"
#include "tabulix/ansi_text.h"
#include "tabulix/argument_checks.h"
#include "tabulix/patient_layout.h"
#include "tabulix/patient_table.h"

namespace {

// The number is the one loaded before the memo failed; the reason is the library's text for the
// context's error.
void ReportUnreadable(const std::string& number, const char* error) {
  std::cerr << "tabulix: the comment of patient " << number << " cannot be read: " << error
            << std::endl;
}

}  // namespace

// The values as stored, their own CR LF included: the system's line ends
// are for the program's own lines only.
void PatientTable::PrintStored(const std::string& text) {
  platform::WriteUnchanged(base::AnsiToUtf8(text));
}

// Without verbose, one write of the fifteen values, each followed by the record separator. With
// it, one labelled line per value between lines of 56 dashes.
void PatientTable::PrintRecord() {
  const std::string* values[] = {
      &patient_.numero, &patient_.nom, &patient_.prenom, &patient_.nomkanji, &patient_.prenomkanji,
      &patient_.date,   &patient_.secu, &patient_.rue,   &patient_.cp,       &patient_.ville,
      &patient_.tel1,   &patient_.tel2, &patient_.infos, &patient_.photo,    &patient_.extNum};
  if (!verbose_) {
    std::string text;
    for (const std::string* value : values) text += *value + tabulix::kRecordSeparator;
    PrintStored(text);
    return;
  }
  static const char* const kLabels[] = {"numero : ", "nom : ",   "prenom : ", "nomkanji : ",
                                        "prenomkanji : ", "date : ", "secu : ",   "rue : ",
                                        "cp : ",     "ville : ", "tel1 : ",   "tel2 : ",
                                        "infos : ",  "photo : ", "extNum : "};
  const std::string dashes(56, '-');
  PrintLine(dashes);
  for (size_t i = 0; i < 15; ++i) {
    PrintStored(kLabels[i] + *values[i]);
    Print("\n");
  }
  PrintLine(dashes);
}

// A prefix seek on the number tag comes first. When it fails, a scan for the whole number lands on
// the last live row that matches. Returns 1 when neither finds it, said only in verbose, and 1
// also when the comment cannot be read.
int PatientTable::GetByNumber(const std::string& number) {
  bool found = FindByNumber(number, tabulix::kTagByNumber) == 0;
  if (!found) {
    // Numbers of other software are not in the tag.
    const std::string whole = tabulix::TrimRight(number);
    long match = 0;
    if (!whole.empty() && CountExactMatches(whole, &match) > 0) {
      d4goLow2(table_.Handle(), match, 1, 0);
      found = true;
    }
  }
  if (!found) {
    log_ << "No record with number = " << number << "\n";
    FlushLog();
    return 1;
  }
  // Loaded again: the scan only moved to the row, and a memo failure shows only here.
  if (!LoadRecord()) {
    ReportUnreadable(patient_.numero, error4text(context_.Code()));
    return 1;
  }
  PrintRecord();
  return 0;
}

// An empty name lists every live row in record order. Otherwise it lists each row whose name key
// begins with `name`, in the name tag's order. Returns 0 even when none match, and 1 at the first
// comment that cannot be read.
int PatientTable::SelectByName(const std::string& name) {
  DATA4* data = table_.Handle();
  if (name.empty()) {
    d4tagSelect(data, nullptr);
    for (int moved = d4top(data); moved == r4success && !d4eof(data); moved = d4skip(data, 1)) {
      if (d4deleted(data)) continue;
      if (!LoadRecord()) {
        ReportUnreadable(patient_.numero, error4text(context_.Code()));
        return 1;
      }
      PrintRecord();
    }
    return 0;
  }
  d4top(data);
  SelectTag(tabulix::kTagByName);
  if (d4seek(data, name.c_str()) != r4success) return 0;
  long printed = 0;
  do {
    if (!LoadRecord()) {
      ReportUnreadable(patient_.numero, error4text(context_.Code()));
      return 1;
    }
    PrintRecord();
  } while (++printed < record_count_ && d4seekNext(data, name.c_str()) == r4success);
  return 0;
}

int PatientTable::PrintInfo() {
  // The file name is the file system's (UTF-8), not a text of the table.
  std::cout << "Tabulix dbf file use is " << d4fileName(table_.Handle()) << "\n" << std::flush;
  PrintLine("Database contains " + std::to_string(record_count_) + " records.");
  return 0;
}
