/*
 * Turns one table row into journal records. A patient record always gets pt_key, a new guid and
 * vnum 1, plus every mapped field that is not empty. A folder record follows only when NUMERO is
 * present. Both records carry the row's record number as pt_key, which links the folder to its
 * patient.
 */
#include "tabulix_ingest_tool/patient_records.h"

#include <utility>

#include "base/uuid.h"

namespace ingest {

namespace {

// Table field -> patient column, for the fields copied as they are.
const std::pair<const char*, const char*> kTextFields[] = {
    {"NUMERO", "patient_id"},
    {"NOM", "last_name"},
    {"PRENOM", "first_name"},
    {"NOMKJ", "last_name_ideograms"},
    {"PRENOMKJ", "first_name_ideograms"},
    {"SECU", "insurance_number"},
    {"RUE", "address"},
    {"CODE", "postal_code"},
    {"VILLE", "town"},
    {"TEL1", "home_phone"},
    {"TEL2", "cellular_phone"},
    {"INFO", "comments"},
    {"EXTNUM", "rivo_patient_id"},
};

// Skipping empty values leaves the column out of the record instead of storing an empty string.
void SetIfNotEmpty(journal::Record& record, const std::string& key, const std::string& value) {
  if (!value.empty()) record.Set(key, value);
}

// The first UTF-8 character of `text`.
std::string FirstCharacter(const std::string& text) {
  // UTF-8 continuation bytes match 10xxxxxx, so "Émile" (0xC3 0xA9 ...) gives length 2 and returns
  // "É"; empty text returns "".
  size_t length = text.empty() ? 0 : 1;
  while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
    ++length;
  }
  return text.substr(0, length);
}

}  // namespace

std::string PatientFolderPath(const std::string& numero) {
  // Each doubled backslash in the literals is one backslash in the path; a multi-byte first
  // character makes a multi-byte letter folder.
  return "%AR%\\" + FirstCharacter(numero) + ".KXM\\" + numero;
}

std::string BirthDateText(const std::string& date) {
  // Only exactly eight digits are split: "2001-02" or "1931224" comes back unchanged.
  if (date.size() != 8 || date.find_first_not_of("0123456789") != std::string::npos) return date;
  return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
}

void AppendPatientRecords(const TableRow& row, std::vector<journal::Record>& records) {
  // The same text is reused for the folder record below, so both records point at one patient.
  const std::string pt_key = std::to_string(row.record_number);
  journal::Record patient{journal::kPatientKind, {}};
  patient.Set("pt_key", pt_key);
  // A new UUID on each call, so two runs over one table give different guids.
  patient.Set("guid", base::GenerateUuid());
  patient.Set("vnum", "1");
  for (const auto& field : kTextFields) SetIfNotEmpty(patient, field.second, row.Get(field.first));
  SetIfNotEmpty(patient, "birth_date", BirthDateText(row.Get("DATE")));
  records.push_back(std::move(patient));

  const std::string numero = row.Get("NUMERO");
  if (numero.empty()) return;
  journal::Record folder{journal::kDirKind, {}};
  folder.Set("pt_key", pt_key);
  folder.Set("path", PatientFolderPath(numero));
  folder.Set("active", "1");
  records.push_back(std::move(folder));
}

}  // namespace ingest
