#include "kestrel/support/legacy_patient_table.h"

#include <cstdio>
#include <stdexcept>

#include "base/code_page.h"
#include "base/file_util.h"
#include "base/path.h"
#include "platform/c4/c4_test_util.h"
#include "platform/file_name_case.h"

namespace testing_support {

namespace {

constexpr uint32_t kTableCodePage = 1252;

std::string ToTable(const std::string& utf8) {
  return base::WideToMultiByte(base::Utf8ToWide(utf8), kTableCodePage);
}

c4_test::Row ToRow(const LegacyTablePatient& p) {
  const std::string extnum = p.extnum.empty() ? p.numero : p.extnum;
  c4_test::Row row = {
      {"NUMERO", p.numero}, {"NOM", p.nom},     {"PRENOM", p.prenom}, {"NOMKJ", p.nomkj},
      {"PRENOMKJ", p.prenomkj}, {"DATE", p.date}, {"SECU", p.secu},   {"RUE", p.rue},
      {"CODE", p.code},     {"VILLE", p.ville}, {"TEL1", p.tel1},     {"TEL2", p.tel2},
      {"INFO", p.info},     {"PHOTO", p.photo}, {"EXTNUM", extnum},
  };
  for (auto& value : row) value.second = ToTable(value.second);
  return row;
}

// The index and memo file under the names the archives carry.
void RenameSideFile(const std::string& folder, const std::string& name) {
  const std::string found = platform::FindEntryIgnoringCase(folder, name);
  if (found == name) return;
  const std::string from = base::JoinPath(folder, found);
  const std::string to = base::JoinPath(folder, name);
  if (std::rename(from.c_str(), to.c_str()) != 0) throw std::runtime_error("cannot rename " + from);
}

}  // namespace

LegacyTablePatient MakeTablePatient(const std::string& numero, const std::string& nom,
                                    const std::string& prenom, const std::string& date) {
  LegacyTablePatient patient;
  patient.numero = numero;
  patient.nom = nom;
  patient.prenom = prenom;
  patient.date = date;
  return patient;
}

void WriteLegacyPatientTable(const std::string& folder,
                             const std::vector<LegacyTablePatient>& patients) {
  if (!base::PathExists(folder) && !base::CreateDirectories(folder)) {
    throw std::runtime_error("cannot create " + folder);
  }
  c4_test::ScopedCode c4;
  c4->codePage = static_cast<int>(kTableCodePage);
  const std::string path = base::JoinPath(folder, "PATIENTS.DBF");
  DATA4* data = c4_test::CreatePatientTable(c4.get(), path);
  if (!data) throw std::runtime_error("cannot create " + path + ": " + error4text(c4.get()));
  for (const LegacyTablePatient& patient : patients) {
    const int rc = c4_test::AppendRow(data, ToRow(patient));
    if (rc != 0) {
      d4close(data);
      throw std::runtime_error("row " + patient.numero + " refused (" + std::to_string(rc) +
                               "): " + error4text(c4.get()));
    }
  }
  // Marked once all rows are in: the mark would otherwise stay in the
  // record buffer of the next append.
  for (size_t i = 0; i < patients.size(); ++i) {
    if (!patients[i].deleted) continue;
    d4goLow2(data, static_cast<long>(i + 1), 1, 0);
    d4delete(data);
    d4flush(data);
  }
  if (d4close(data) != 0) throw std::runtime_error("cannot close " + path);
  RenameSideFile(folder, "PATIENTS.cdx");
  RenameSideFile(folder, "PATIENTS.fpt");
}

}  // namespace testing_support
