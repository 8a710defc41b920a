// Finding a patient by the whole of its number.

#include "base/string_util.h"
#include "tabulix/ansi_text.h"
#include "tabulix/patient_layout.h"
#include "tabulix/patient_table.h"

long PatientTable::CountExactMatches(const std::string& number, long* last_match) {
  DATA4* data = table_.Handle();
  d4tagSelect(data, nullptr);
  long matches = 0;
  for (int moved = d4top(data); moved == r4success && !d4eof(data); moved = d4skip(data, 1)) {
    if (!d4deleted(data) && tabulix::TrimRight(numero_.Text()) == number) {
      ++matches;
      *last_match = d4recNoLow(data);
    }
  }
  return matches;
}

bool PatientTable::FindExactNumber(const std::string& given) {
  const std::string number = tabulix::TrimRight(given);
  if (number.empty()) return false;
  DATA4* data = table_.Handle();
  // The tag holds every live number of the generated kind once; numbers of
  // other software (a letter in second place) are found by a scan.
  if (FindByNumber(number, tabulix::kTagByNumber) == 0 && patient_.numero == number) return true;
  long match = 0;
  if (CountExactMatches(number, &match) != 1) return false;
  d4goLow2(data, match, 1, 0);
  LoadRecord();
  return true;
}

bool PatientTable::FindNumberAnyCase(const std::string& number) {
  DATA4* data = table_.Handle();
  d4tagSelect(data, nullptr);
  bool found = false;
  for (int moved = d4top(data); moved == r4success && !d4eof(data) && !found;
       moved = d4skip(data, 1)) {
    found = !d4deleted(data) && base::AsciiIEquals(tabulix::TrimRight(numero_.Text()), number);
  }
  SelectTag(tabulix::kTagByName);
  return found;
}
