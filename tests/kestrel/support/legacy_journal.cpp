#include "kestrel/support/legacy_journal.h"

#include <stdexcept>
#include <utility>

#include "journal/journal_writer.h"

namespace testing_support {

namespace {

void SetIf(journal::Record& record, const char* key, const NullableText& value) {
  if (value) record.Set(key, *value);
}

journal::Record PatientRecord(const LegacyPatientRow& row) {
  journal::Record record{journal::kPatientKind, {}};
  record.Set("pt_key", std::to_string(row.pt_key));
  SetIf(record, "ctime", row.ctime);
  SetIf(record, "guid", row.guid);
  if (row.vnum) record.Set("vnum", std::to_string(*row.vnum));
  const std::pair<const char*, const NullableText*> texts[] = {
      {"patient_id", &row.patient_id},
      {"rivo_patient_id", &row.rivo_patient_id},
      {"rivo_id", &row.rivo_id},
      {"insurance_number", &row.insurance_number},
      {"last_name", &row.last_name},
      {"first_name", &row.first_name},
      {"middle_name", &row.middle_name},
      {"prefix", &row.prefix},
      {"suffix", &row.suffix},
      {"birth_date", &row.birth_date},
      {"sex", &row.sex},
      {"pregnancy", &row.pregnancy},
      {"address", &row.address},
      {"town", &row.town},
      {"postal_code", &row.postal_code},
      {"cellular_phone", &row.cellular_phone},
      {"home_phone", &row.home_phone},
      {"work_phone", &row.work_phone},
      {"comments", &row.comments},
      {"email", &row.email},
      {"first_name_ideograms", &row.first_name_ideograms},
      {"last_name_ideograms", &row.last_name_ideograms},
      {"photo", &row.photo},
  };
  for (const auto& text : texts) SetIf(record, text.first, *text.second);
  return record;
}

journal::Record DirRecord(const LegacyDirRow& row) {
  journal::Record record{journal::kDirKind, {}};
  record.Set("pt_key", std::to_string(row.pt_key));
  record.Set("path", row.path);
  record.Set("active", std::to_string(row.active));
  return record;
}

}  // namespace

std::vector<journal::Record> LegacyJournalRecords(const std::vector<LegacyPatientRow>& patients,
                                                  const std::vector<LegacyDirRow>& dirs) {
  std::vector<journal::Record> records;
  for (const LegacyPatientRow& row : patients) records.push_back(PatientRecord(row));
  for (const LegacyDirRow& row : dirs) records.push_back(DirRecord(row));
  return records;
}

void WriteLegacyJournal(const std::string& path, const std::vector<LegacyPatientRow>& patients,
                        const std::vector<LegacyDirRow>& dirs) {
  std::string error;
  if (!journal::WriteJournalFile(path, LegacyJournalRecords(patients, dirs), &error)) {
    throw std::runtime_error(error);
  }
}

}  // namespace testing_support
