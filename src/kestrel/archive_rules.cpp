#include "kestrel/archive_rules.h"

#include "base/code_page.h"
#include "base/file_util.h"
#include "base/folder_made.h"
#include "base/log.h"
#include "base/path.h"
#include "base/string_util.h"
#include "kestrel/common.h"
#include "kestrel/dir_entries.h"
#include "platform/contained_file.h"

namespace kes {

namespace {

std::vector<std::wregex> MakePatterns(std::initializer_list<const wchar_t*> texts) {
  std::vector<std::wregex> patterns;
  for (const wchar_t* text : texts) patterns.emplace_back(text, std::regex::ECMAScript);
  return patterns;
}

bool MatchesAny(const std::vector<std::wregex>& patterns, const std::wstring& name) {
  for (const std::wregex& pattern : patterns) {
    if (MatchesName(pattern, name)) return true;
  }
  return false;
}

// The listing's rules are the migrator's: a "FILEDATA.TXT" whose type
// cannot be read is none, and only ignorable entries make no content.
bool HasContentButNoFileData(const std::wstring& patient_dir) {
  std::vector<DirEntry> entries;
  if (!ListDirEntries(patient_dir, entries, nullptr)) return false;
  const DirEntry* file_data = FindFixedEntry(entries, kFileDataName);
  if (file_data != nullptr && file_data->type != EntryType::kUnknown) return false;
  return !IsEmptyListing(entries, false);
}

// The folders of `dir` as the migrator walks them: one that a link leads
// out of the archive to is none of its own.
std::vector<DirEntry> ListFolders(const std::wstring& archive_root, const std::wstring& dir) {
  std::vector<DirEntry> entries;
  std::vector<DirEntry> folders;
  if (!ListDirEntries(dir, entries, nullptr)) return folders;
  for (const DirEntry& entry : entries) {
    if (entry.type != EntryType::kFolder || !entry.name_decoded) continue;
    if (entry.link && platform::LocatePath(base::WideToUtf8(archive_root),
                                           base::WideToUtf8(entry.path), nullptr) ==
                          platform::PathPlace::kOutside) {
      continue;
    }
    folders.push_back(entry);
  }
  return folders;
}

}  // namespace

const std::vector<std::wregex> kIgnorableFolderPatterns =
    MakePatterns({L"^CopyStorage$", L"^BMP$", L"^JPG$", L"^PNG$", L"^\\.trq_data$"});

const std::vector<std::wregex> kIgnorableFilePatterns =
    MakePatterns({L"PQPAT\\..*", L".*\\.zfr", L".*\\.xml", L".*\\.mht", L".*\\.log",
                  L".*\\.guid", L".*\\.analysis", L".*\\.ddb", L".*\\.icx"});

const std::vector<std::wstring> kIgnorableFileNames = {
    L"Patient.txt",         L"NOVImportedImages.xml", L"_tracing.xml",
    L"_tracings.xml",       L"tracing.xml",           L"ConfigPellampan.ini",
    L"restorePellamPan.dat", L"contextauto",          L"arcpat.dat",
    L"PatientInfo.xml",     L"NOV_Imported_Files.xml", L"WMPatient.TXT",
    L"Thumbs.db",
};

int GetTrqVersion(const std::wstring& archive_root) {
  if (!base::PathExists(archive_root)) {
    LOG_ERROR("Path is not existed: {}.", base::WideToUtf8(archive_root));
    return kUnknownVersion;
  }
  const std::wstring trq_data = ResolveFixedName(archive_root, kTrqDataFolder);
  if (base::PathExists(ResolveFixedName(trq_data, L".version_4.4"))) return kTrq8;
  const bool has_table = base::PathExists(ResolveFixedName(archive_root, kPatientsDbf));
  if (base::PathExists(trq_data)) return has_table ? kTrq7InVrdFormat : kTrq7;
  return has_table ? kVrd : kUnknownVersion;
}

bool IsQoraPatientFolder(const std::wstring& path) {
  if (GetEntryType(path) != EntryType::kFolder) return false;
  const std::wstring name = LastPathElement(path);
  if (!MatchesName(kQoraFolderNamePattern, name)) return false;
  std::vector<DirEntry> entries;
  ListDirEntries(path, entries, nullptr);  // an unreadable folder has no ".trq_data"
  for (const DirEntry& entry : entries) {
    if (entry.type == EntryType::kFolder && base::AsciiIEquals(entry.name, kTrqDataFolder)) {
      return true;
    }
  }
  return false;
}

bool IsEmptyPatientDir(const std::wstring& patient_dir, bool allow_file_data) {
  if (GetEntryType(patient_dir) != EntryType::kFolder) return false;
  std::vector<DirEntry> entries;
  if (!ListDirEntries(patient_dir, entries, nullptr)) return false;
  return IsEmptyListing(entries, allow_file_data);
}

bool IsEmptyListing(const std::vector<DirEntry>& entries, bool allow_file_data) {
  for (const DirEntry& entry : entries) {
    if (entry.name == kFileDataName) {
      if (allow_file_data) continue;
      return false;
    }
    if (entry.type == EntryType::kFile && !IsIgnorableFile(entry.name)) return false;
    if (entry.type == EntryType::kFolder && !IsIgnorableFolder(entry.name)) return false;
  }
  return true;
}

bool IsIgnorableFolder(const std::wstring& name) {
  return MatchesAny(kIgnorableFolderPatterns, name);
}

bool IsIgnorableFile(const std::wstring& name) {
  for (const std::wstring& ignorable : kIgnorableFileNames) {
    if (base::AsciiIEquals(name, ignorable)) return true;
  }
  return MatchesAny(kIgnorableFilePatterns, name);
}

bool FindBucketFolderWithoutFileData(const std::wstring& archive_root, std::wstring& folder) {
  for (const DirEntry& bucket : ListFolders(archive_root, archive_root)) {
    if (!MatchesName(kBucketFolderPattern, bucket.name)) continue;
    for (const DirEntry& patient : ListFolders(archive_root, bucket.path)) {
      if (!HasContentButNoFileData(patient.path)) continue;
      folder = patient.path;
      return true;
    }
  }
  return false;
}

std::wstring GetPatientDataDir(const std::wstring& patient_dir) {
  const std::wstring data_dir = ResolveFixedName(patient_dir, L".data");
  if (base::PathExists(data_dir)) return data_dir;
  std::string error;
  if (base::EnsureDirectories(data_dir, &error)) return data_dir;
  LOG_ERROR("Failed to create patient data dir. PatientDataDir: {}. Error: {}.",
            base::WideToUtf8(data_dir), error);
  return L"";
}

}  // namespace kes
