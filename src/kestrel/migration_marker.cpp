/*
 * Writes, reads, tests for and removes the migration mark, a JSON file in the backup folder.
 * Writing turns each file into a source path relative to the archive root and a bare backup name,
 * adds the start time, the optional highest patient id and this process's identity, and then
 * creates the file without replacing any existing one and syncs it to disk. Reading reverses this:
 * it accepts an entry only when its source stays below the root and its backup is a single name,
 * and it rebuilds full paths on the roots the caller passes. MarkNamesRunningMigration reads the
 * mark only to ask mark_owner whether its writer still runs.
 */
#include "kestrel/migration_marker.h"

#include <json/value.h>

#include "base/code_page.h"
#include "base/file_io.h"
#include "base/file_util.h"
#include "base/json_util.h"
#include "base/path.h"
#include "base/time_util.h"
#include "kestrel/dir_entries.h"
#include "kestrel/mark_owner.h"
#include "platform/file_swap.h"

namespace kes {

const wchar_t kMigrationMarkerName[] = L"migration_in_progress.json";

namespace {

const char kFilesKey[] = "files";
const char kSourceKey[] = "source";
const char kBackupKey[] = "backup";
const char kStartedKey[] = "started";
const char kHighestPatientIdKey[] = "highest_patient_id";

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// The path below `root`, without the separators between them; empty when
// the path does not lie below it.
std::wstring RelativeTo(const std::wstring& path, const std::wstring& root) {
  if (!base::IsUnderDir(path, root)) return L"";
  // The separators after the root are skipped, so for the root "R:\arch" and the path
  // "R:\arch\p\x.dbf" the result is "p\x.dbf" with no leading separator.
  size_t start = root.size();
  while (start < path.size() && IsSeparator(path[start])) ++start;
  return path.substr(start);
}

// A relative path that stays below the folder it is joined to.
bool IsSafeRelativePath(const std::wstring& path) {
  // The path is refused when it is rooted, carries a drive, or starts with a separator, since
  // joining it to a folder would then not stay below that folder.
  if (path.empty() || base::GetRootLength(path) != 0 || IsSeparator(path[0])) return false;
  size_t begin = 0;
  // The test is <= so that the element after the last separator is checked too; for example
  // "a\..\b" splits into "a", ".." and "b" and is refused at "..". A colon is refused in any
  // element.
  while (begin <= path.size()) {
    size_t end = begin;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::wstring element = path.substr(begin, end - begin);
    if (element == L".." || element.find(L':') != std::wstring::npos) return false;
    begin = end + 1;
  }
  return true;
}

bool IsBareName(const std::wstring& name) {
  // A bare name is a single element other than ".", so it joins directly into the backup folder.
  return IsSafeRelativePath(name) && name != L"." && LastPathElement(name) == name;
}

bool Fail(const std::string& text, std::string* error) {
  if (error) *error = text;
  return false;
}

bool SyncFolder(const std::wstring& folder, std::string* error) {
  return platform::SyncToDisk(base::WideToUtf8(folder), error);
}

// The backup folder and every folder above it up to the archive root may
// have been made by this run: each one's entry reaches the disk.
bool SyncFoldersUpTo(const std::wstring& folder, const std::wstring& archive_root,
                     std::string* error) {
  // The loop climbs from the backup folder and syncs each folder's parent, so each new directory
  // entry is put on disk, stopping once the folder is no longer under the archive root.
  for (std::wstring dir = folder; base::IsUnderDir(dir, archive_root);
       dir = base::GetParentPath(dir)) {
    if (!SyncFolder(base::GetParentPath(dir), error)) return false;
  }
  return true;
}

bool ReadFile(const Json::Value& entry, const std::wstring& archive_root,
              const std::wstring& backup_dir, MarkedFile& file, std::string* error) {
  if (!entry.isObject() || !entry[kSourceKey].isString() || !entry[kBackupKey].isString()) {
    return Fail("a listed file lacks its source or backup", error);
  }
  const std::wstring source = base::Utf8ToWide(entry[kSourceKey].asString());
  const std::wstring backup = base::Utf8ToWide(entry[kBackupKey].asString());
  if (!IsSafeRelativePath(source)) {
    return Fail("the source " + entry[kSourceKey].asString() + " leaves the archive root", error);
  }
  if (!IsBareName(backup)) {
    return Fail("the backup " + entry[kBackupKey].asString() + " leaves the backup folder", error);
  }
  // Either separator may divide a listed source; the path the run moves
  // to and names holds the system's only.
  file.source = base::JoinPath(archive_root, base::WithSystemSeparators(source));
  file.backup_path = base::JoinPath(backup_dir, backup);
  return true;
}

}  // namespace

bool WriteMigrationMarker(const std::wstring& archive_root, const std::wstring& backup_dir,
                          const std::vector<MarkedFile>& files, std::string* error,
                          int64_t highest_patient_id, int64_t started) {
  Json::Value list(Json::arrayValue);
  for (const MarkedFile& file : files) {
    const std::wstring source = RelativeTo(file.source, archive_root);
    // A file is only marked when its source lies under the root and its backup sits directly in
    // backup_dir, which is exactly what ReadFile accepts back; otherwise no mark is written at
    // all.
    if (source.empty() || base::GetParentPath(file.backup_path) != backup_dir) {
      return Fail("cannot mark " + base::WideToUtf8(file.source) + " backed up to " +
                      base::WideToUtf8(file.backup_path),
                  error);
    }
    Json::Value entry(Json::objectValue);
    entry[kSourceKey] = base::WideToUtf8(source);
    entry[kBackupKey] = base::WideToUtf8(LastPathElement(file.backup_path));
    list.append(entry);
  }
  Json::Value root(Json::objectValue);
  root[kFilesKey] = list;
  root[kStartedKey] = Json::Int64(started != 0 ? started : base::NowSeconds());
  if (highest_patient_id != kNoPatientId) {
    root[kHighestPatientIdKey] = Json::Int64(highest_patient_id);
  }
  NameThisProcess(root);
  std::string text;
  base::JsonToString(root, text);

  bool exists = false;
  // WriteNewFile never overwrites an existing file. When the file exists, that is reported as an
  // existing mark; for any other failure, the error WriteNewFile set is kept.
  if (!base::WriteNewFile(base::JoinPath(backup_dir, kMigrationMarkerName), text, exists, error)) {
    return exists ? Fail("the folder is marked already", error) : false;
  }
  // The folders are synced only after the file is written, so that its directory entry, and any
  // backup folder made by this run, survives a power cut.
  return SyncFoldersUpTo(backup_dir, archive_root, error);
}

bool ReadMigrationMarker(const std::wstring& archive_root, const std::wstring& backup_dir,
                         std::vector<MarkedFile>& files, std::string* error, int64_t* started,
                         int64_t* highest_patient_id) {
  std::string text;
  if (!base::ReadFileToString(base::JoinPath(backup_dir, kMigrationMarkerName), text, false)) {
    return Fail("the mark cannot be read", error);
  }
  Json::Value root;
  std::string parse_errors;
  if (!base::ParseJson(text, root, &parse_errors) || !root.isObject() ||
      !root[kFilesKey].isArray()) {
    return Fail("the mark is damaged " + parse_errors, error);
  }
  // Entries are collected into a local list first, so the caller's files stay as they were when
  // any entry is refused.
  std::vector<MarkedFile> read;
  for (const Json::Value& entry : root[kFilesKey]) {
    MarkedFile file;
    if (!ReadFile(entry, archive_root, backup_dir, file, error)) return false;
    read.push_back(file);
  }
  files = read;
  // A missing or non-integer start time reads as 0.
  if (started) *started = root[kStartedKey].isInt64() ? root[kStartedKey].asInt64() : 0;
  if (highest_patient_id) {
    // A value that is no id says nothing: the earlier rule then holds.
    const Json::Value& id = root[kHighestPatientIdKey];
    *highest_patient_id = id.isInt64() && id.asInt64() >= 0 ? id.asInt64() : kNoPatientId;
  }
  return true;
}

bool HasMigrationMarker(const std::wstring& backup_dir) {
  return base::PathExists(base::JoinPath(backup_dir, kMigrationMarkerName));
}

bool MarkNamesRunningMigration(const std::wstring& backup_dir) {
  std::string text;
  Json::Value root;
  // Any failure to read or parse the mark gives false, so an unreadable mark never counts as a
  // running migration.
  return base::ReadFileToString(base::JoinPath(backup_dir, kMigrationMarkerName), text, false) &&
         base::ParseJson(text, root, nullptr) && NamesRunningProcess(root);
}

bool RemoveMigrationMarker(const std::wstring& backup_dir, std::string* error) {
  if (!base::RemoveAll(base::JoinPath(backup_dir, kMigrationMarkerName), error)) return false;
  // The backup folder is synced after the removal, so that the mark's absence lasts through a
  // power cut.
  return SyncFolder(backup_dir, error);
}

}  // namespace kes
