#include "tabulix/file_data.h"

#include <filesystem>
#include <system_error>

#include "platform/c4/raw_file.h"
#include "platform/contained_file.h"
#include "platform/file_name_case.h"
#include "platform/file_system.h"
#include "tabulix/argument_checks.h"
#include "tabulix/ansi_text.h"

namespace tabulix {

namespace {

std::string OneLine(std::string value) {
  for (char& c : value) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return value;
}

std::string InfoLine(std::string value) {
  for (char& c : value) {
    if (c == '\n') c = '\x10';
    if (c == '\r') c = '\x11';
  }
  return value;
}

std::filesystem::path PathOf(const std::string& utf8) { return std::filesystem::u8path(utf8); }

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(PathOf(path), ec);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(PathOf(path), ec);
}

bool Fail(const std::string& what, const std::error_code& ec, std::string* error) {
  if (error) *error = what + ": " + ec.message();
  return false;
}

}  // namespace

std::string PathInFolder(const std::string& folder, const std::string& name) {
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder + name;
  return folder + static_cast<char>(platform::kPathSeparator) + name;
}

bool EnsureFolder(const std::string& path, std::string* error) {
  std::error_code ec;
  if (!Exists(path) && !std::filesystem::create_directory(PathOf(path), ec) && ec) {
    return Fail("cannot create the folder " + path, ec, error);
  }
  if (!IsFolder(path)) return Fail("cannot use " + path, std::make_error_code(std::errc::not_a_directory), error);
  return true;
}

std::string FileDataText(const CPatient& patient) {
  std::string text = "[Patient file]\r\n";
  auto line = [&text](const char* key, const std::string& value) {
    text += key;
    text += '=';
    text += value;
    text += "\r\n";
  };
  auto optional = [&line](const char* key, const std::string& value) {
    if (!value.empty()) line(key, OneLine(value));
  };
  line("NUMERO", OneLine(patient.numero));
  line("NOM", OneLine(patient.nom));
  line("PRENOM", OneLine(patient.prenom));
  optional("NOMKJ", patient.nomkanji);
  optional("PRENOMKJ", patient.prenomkanji);
  optional("DATE", patient.date);
  optional("SECU", patient.secu);
  optional("RUE", patient.rue);
  optional("CODE", patient.cp);
  optional("VILLE", patient.ville);
  optional("TEL1", patient.tel1);
  optional("TEL2", patient.tel2);
  if (!patient.infos.empty()) line("INFO", InfoLine(patient.infos));
  optional("PHOTO", patient.photo);
  optional("EXTNUM", patient.extNum);
  return text;
}

bool FolderExists(const std::string& path) { return IsFolder(path); }

bool CheckFolderInside(const std::string& tree, const std::string& path, std::string* error) {
  if (platform::LocatePath(tree, path, nullptr) == platform::PathPlace::kInside) return true;
  if (error) *error = "cannot use " + path + ": it leads outside " + tree;
  return false;
}

std::string PatientFolderPath(const std::string& root, const std::string& number) {
  if (!IsUsablePatientNumber(number)) return std::string();
  return PathInFolder(root, platform::FindEntryIgnoringCase(root, TrimRight(number)));
}

bool PatientFileExists(const std::string& root, const std::string& number) {
  const std::string folder = PatientFolderPath(root, number);
  if (folder.empty() || !IsFolder(folder)) return false;
  return Exists(PathInFolder(folder, platform::FindEntryIgnoringCase(folder, kPatientFileName)));
}

bool WritePatientFile(const std::string& tree, const std::string& root, const std::string& number,
                      const std::string& text, std::string* error) {
  const std::string folder = PatientFolderPath(root, number);
  if (folder.empty()) {
    if (error) *error = "the patient number \"" + number + "\" cannot name a folder";
    return false;
  }
  // Each level is looked at before anything is made inside it.
  if (!EnsureFolder(root, error) || !CheckFolderInside(tree, root, error) || !EnsureFolder(folder, error) ||
      !CheckFolderInside(tree, folder, error)) {
    return false;
  }
  // Written beside the file, on disk, then renamed over it: a reader finds
  // the old file or the new one, never a part.
  const std::string target = PathInFolder(folder, platform::FindEntryIgnoringCase(folder, kPatientFileName));
  c4::Error err;
  if (c4::ReplaceFileContents(target, text, &err)) return true;
  if (error) *error = err.text;
  return false;
}

}  // namespace tabulix
