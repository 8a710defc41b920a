// New patient numbers, and the checks and appends that keep numbers,
// external ids and patients from repeating.

#include <cstdlib>
#include <iostream>

#include "tabulix/ansi_text.h"
#include "tabulix/patient_layout.h"
#include "tabulix/patient_table.h"

namespace {

constexpr size_t kNumberDigits = 7;

// One letter and seven digits: the only numbers the generation continues.
bool IsGeneratedForm(const std::string& number, char prefix) {
  // Exactly the letter then seven digits: "D12" and "D00000A1" fail.
  if (number.size() != 1 + kNumberDigits || number[0] != prefix) return false;
  for (size_t i = 1; i < number.size(); ++i) {
    if (number[i] < '0' || number[i] > '9') return false;
  }
  return true;
}

// Cut or padded with blanks to exactly `width`: "Ng" at width 4 gives "Ng  ".
std::string Padded(const std::string& text, size_t width) {
  std::string key = text.substr(0, width);
  key.resize(width, ' ');
  return key;
}

}  // namespace

// The prefix is the name's first letter, uppercased, or a random letter. The number after the
// highest generated one of that prefix is taken, or "D0000001" when none exists. The name tag is
// selected again before returning.
bool PatientTable::MakeNumero() {
  DATA4* data = table_.Handle();
  const char first = patient_.nom.empty() ? '\0' : patient_.nom[0];
  char prefix = 0;
  if (first >= 'A' && first <= 'Z') prefix = first;
  if (first >= 'a' && first <= 'z') prefix = static_cast<char>(first - 'a' + 'A');
  if (prefix == 0) prefix = static_cast<char>('A' + std::rand() % 26);

  SelectTag(tabulix::kTagByNumber);
  d4positionSet(data, 0.0);
  // The largest generated key of the prefix; the seek lands on it or just past the prefix's keys.
  const std::string last = std::string(1, prefix) + std::string(kNumberDigits, '9');
  const int sought = d4seekN(data, last.data(), static_cast<short>(last.size()));
  std::string highest;
  if (sought == r4success) {
    // Every number of the prefix is used: refuse rather than leave the form.
    highest = last;
  } else {
    // Step back over keys of the prefix that are not of the generated form
    // (shorter numbers given by callers), to the highest that is.
    for (int moved = d4skip(data, -1); moved == r4success && !d4eof(data);
         moved = d4skip(data, -1)) {
      const std::string number = tabulix::TrimRight(numero_.Text());
      // Below the prefix's keys lie other letters only, so the search ends.
      if (number.empty() || number[0] != prefix) break;
      if (IsGeneratedForm(number, prefix)) {
        highest = number;
        break;
      }
    }
  }
  SelectTag(tabulix::kTagByName);
  if (highest.empty()) {
    patient_.numero = std::string(1, prefix) + std::string(kNumberDigits - 1, '0') + "1";
    return true;
  }
  // With "D0000041" and "D12" stored, the step back skips "D12" and the result is "D0000042".
  patient_.numero = highest;
  if (IncrementNumero()) return true;
  std::cerr << "tabulix: every patient number of the prefix " << prefix << " is used" << std::endl;
  return false;
}

// Adds one to the digits after the first character, carrying leftward: "B0000199" becomes
// "B0000200".
bool PatientTable::IncrementNumero() {
  std::string& number = patient_.numero;
  if (number.size() < 2 || number.find_first_not_of('9', 1) == std::string::npos) return false;
  for (size_t i = number.size() - 1; i >= 1; --i) {
    if (number[i] < '9' || i == 1) {
      ++number[i];
      return true;
    }
    number[i] = '0';
  }
  return true;
}

// True when a row has the same name, first name and date but another number. Callers clear the
// number first, so any such row counts.
bool PatientTable::IsDuplicate(bool restore_position) {
  DATA4* data = table_.Handle();
  const long saved = d4recNoLow(data);
  const std::string key = Padded(patient_.nom, 40) + Padded(patient_.prenom, 30);
  const std::string date = Padded(patient_.date, 8);
  SelectTag(tabulix::kTagByName);
  d4positionSet(data, 0.0);
  bool duplicate = false;
  if (d4seekN(data, key.data(), static_cast<short>(key.size())) != r4eof) {
    const long bound = d4recCountDo2(data);
    for (long i = 0; i < bound && !d4eof(data); ++i) {
      if (std::string(nom_.Text()) + prenom_.Text() != key) break;
      if (date_.Text() == date && tabulix::TrimRight(numero_.Text()) != patient_.numero) {
        duplicate = true;
        break;
      }
      if (d4skip(data, 1) != r4success) break;
    }
  }
  // Only a positive saved row number is gone back to.
  if (restore_position && saved > 0) d4goLow2(data, saved, 1, 0);
  return duplicate;
}

// 1 when the external id, padded to 16, is a key of its tag, else 0.
int PatientTable::IsExtNumUsed(bool restore_position) {
  DATA4* data = table_.Handle();
  const long saved = d4recNoLow(data);
  const std::string key = Padded(patient_.extNum, 16);
  SelectTag(tabulix::kTagByExternalId);
  const int used = d4seek(data, key.c_str()) == r4success ? 1 : 0;
  if (restore_position && saved > 0) d4goLow2(data, saved, 1, 0);
  SelectTag(tabulix::kTagByName);
  return used;
}

// The lock is released either way; the patient file is written only after a successful flush.
int PatientTable::FinishAppend(int result) {
  DATA4* data = table_.Handle();
  if (result == r4success) result = d4flush(data);
  if (result != r4success) {
    ShowWriteError("ERROR : File not created");
    d4unlock(data);
    return 1;
  }
  d4unlock(data);
  WriteFileData();
  return 0;
}

// 2 when the person exists or a unique tag refuses the row, 1 when the write cannot be noted or
// fails, else 0.
int PatientTable::AddWithNumber() {
  DATA4* data = table_.Handle();
  const std::string number = tabulix::TrimRight(patient_.numero);
  // Cleared so that a row carrying this same number still counts as the same person.
  patient_.numero.clear();
  const bool duplicate = IsDuplicate(false);
  patient_.numero = number;
  if (duplicate) return 2;
  if (!NoteWrite("add", "")) return 1;
  d4appendStart(data, 0);
  d4recall(data);
  StoreRecord();
  const int result = d4append(data);
  if (result == r4unique) {
    d4unlock(data);
    return 2;
  }
  return FinishAppend(result);
}

// While a unique tag refuses the row, the next number is tried, up to `retries` times. Without
// `keep_external_id` the external id follows each number.
int PatientTable::AppendWithRetries(bool keep_external_id, long retries) {
  DATA4* data = table_.Handle();
  patient_.numero.clear();
  if (IsDuplicate(false)) return 2;
  if (!MakeNumero()) return 1;
  const std::string external_id = patient_.extNum;
  if (!NoteWrite("add", "")) return 1;
  d4appendStart(data, 0);
  d4recall(data);
  StoreRecord();
  int result = d4append(data);
  for (long retry = 0; result == r4unique && retry < retries; ++retry) {
    if (!IncrementNumero()) {
      std::cerr << "tabulix: every patient number of the prefix " << patient_.numero[0]
                << " is used" << std::endl;
      d4unlock(data);
      return 1;
    }
    numero_.Assign(patient_.numero.c_str());
    if (!keep_external_id) {
      patient_.extNum = patient_.numero;
      extnum_.Assign(patient_.extNum.c_str());
    }
    result = d4append(data);
  }
  if (keep_external_id) patient_.extNum = external_id;
  return FinishAppend(result);
}

int PatientTable::AddNew() {
  const long count = d4recCountDo2(table_.Handle());
  // Retries twice the row count, and at least once: 50 rows allow 100 tries.
  return AppendWithRetries(false, count == 0 ? 1 : 2 * count);
}

int PatientTable::AddNewKeepId() {
  const long count = d4recCountDo2(table_.Handle());
  return AppendWithRetries(true, count == 0 ? 1 : count);
}
