#include "kestrel/patient_file.h"

#include <algorithm>
#include <sstream>

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "base/code_page.h"
#include "base/log.h"
#include "base/path.h"  // GetParentPath
#include "base/string_util.h"
#include "base/time_util.h"
#include "kestrel/common.h"
#include "kestrel/dir_entries.h"
#include "platform/contained_file.h"

namespace kes {

namespace {

namespace pt = boost::property_tree;

const char kSectionName[] = "Patient file";

std::wstring ReadAnsi(const pt::ptree& section, const char* key) {
  return base::AnsiToWide(section.get<std::string>(pt::ptree::path_type(key, '\0'), ""));
}

std::string ReadRaw(const pt::ptree& section, const char* key) {
  return section.get<std::string>(pt::ptree::path_type(key, '\0'), "");
}

void FillPatient(const pt::ptree& section, database::Patient& patient) {
  patient.dicom_patient_id = ReadAnsi(section, "NUMERO");
  patient.last_name = ReadAnsi(section, "NOM");
  patient.first_name = ReadAnsi(section, "PRENOM");
  patient.last_name_ideogram = ReadAnsi(section, "NOMKJ");
  patient.first_name_ideogram = ReadAnsi(section, "PRENOMKJ");

  const std::string date = ReadRaw(section, "DATE");
  std::tm birth_date{};
  if (!date.empty() && base::ParseUndelimitedDate(date, birth_date)) {
    patient.birth_date = birth_date;
  }

  patient.ssn = ReadAnsi(section, "SECU");
  patient.address = ReadAnsi(section, "RUE");
  patient.postal_code = ReadAnsi(section, "CODE");
  patient.town = ReadAnsi(section, "VILLE");
  patient.home_phone = ReadAnsi(section, "TEL1");
  patient.cell_phone = ReadAnsi(section, "TEL2");

  std::string info = ReadRaw(section, "INFO");
  ConvertInfoLineBreaks(info);
  patient.comments = base::AnsiToWide(info);

  std::string photo = ReadRaw(section, "PHOTO");
  photo.erase(std::remove(photo.begin(), photo.end(), ' '), photo.end());
  patient.photo = base::AnsiToWide(photo);
}

// The path of the first "PQPAT.*" file listed, or empty.
std::wstring FindPhotoEntry(const std::vector<DirEntry>& entries) {
  for (const DirEntry& entry : entries) {
    if (entry.type != EntryType::kFile || !entry.name_decoded) continue;
    const size_t dot = entry.name.rfind(L'.');
    const std::wstring stem = dot == std::wstring::npos ? entry.name : entry.name.substr(0, dot);
    if (base::AsciiIEquals(stem, kPhotoStem)) return entry.path;
  }
  return L"";
}

}  // namespace

bool ParsePatientFile(const std::wstring& path, database::Patient& patient) {
  // No archive root is at hand here: the file's own folder bounds where a
  // link in its place may lead (a Windows path lies inside no "/").
  std::string why;
  return ReadPatientFile(base::GetParentPath(path), path, patient, why) == PatientFileRead::kParsed;
}

PatientFileRead ReadPatientFile(const std::wstring& archive_root, const std::wstring& path,
                                database::Patient& patient, std::string& why) {
  std::string text;
  switch (platform::ReadContainedFile(base::WideToUtf8(archive_root), base::WideToUtf8(path),
                                      kMaxPatientFileBytes, &text, &why)) {
    case platform::ContainedRead::kRead:
      break;
    case platform::ContainedRead::kUnreadable:
      return PatientFileRead::kUnreadable;
    case platform::ContainedRead::kNotRegular:
    case platform::ContainedRead::kOutside:
    case platform::ContainedRead::kTooLarge:
      return PatientFileRead::kInvalid;
  }
  why.clear();
  return ParsePatientText(text, patient) ? PatientFileRead::kParsed : PatientFileRead::kInvalid;
}

bool ParsePatientText(const std::string& text, database::Patient& patient) {
  std::istringstream stream(text);
  pt::ptree tree;
  try {
    pt::read_ini(stream, tree);
  } catch (const pt::ini_parser_error& e) {
    LOG_DEBUG("ParsePatientFile() - read_ini error:{}.", e.what());
    return false;
  }

  const auto section = tree.find(kSectionName);
  if (section == tree.not_found()) return false;
  FillPatient(section->second, patient);

  patient.create_time = base::NowLocalTm();
  patient.update_time = base::NowLocalTm();
  patient.rivo = L"TRQ";
  return true;
}

void ConvertInfoLineBreaks(std::string& text) {
  // The writer turned every LF into 0x10 and every CR into 0x11, one byte
  // for one byte; mapping each back restores the comment exactly.
  for (char& c : text) {
    if (c == '\x10') {
      c = '\n';
    } else if (c == '\x11') {
      c = '\r';
    }
  }
}

void SetPatientPhotoPath(const std::wstring& patient_dir, std::wstring& photo) {
  if (photo.empty()) return;
  std::vector<DirEntry> entries;
  ListDirEntries(patient_dir, entries, nullptr);  // an unreadable folder has no photo
  SetPatientPhotoPath(entries, photo);
}

void SetPatientPhotoPath(const std::vector<DirEntry>& entries, std::wstring& photo) {
  if (photo.empty()) return;
  photo = FindPhotoEntry(entries);
  if (photo.empty()) {
    // A run stopped after it moved the photo into the folder's data folder
    // left it there.
    const DirEntry* data_dir = FindFixedEntry(entries, kPatientDataFolder);
    std::vector<DirEntry> data_entries;
    if (data_dir != nullptr && data_dir->type == EntryType::kFolder &&
        ListDirEntries(data_dir->path, data_entries, nullptr)) {
      photo = FindPhotoEntry(data_entries);
    }
  }
  if (!photo.empty()) LOG_DEBUG("Found patient photo :{}.", base::WideToUtf8(photo));
}

}  // namespace kes
