#include "tabulix/table_files.h"

#include <sys/stat.h>

#include "base/string_util.h"
#include "platform/file_name_case.h"
#include "platform/file_system.h"

namespace tabulix {

namespace {

bool HasLowerLetter(const std::string& text) {
  for (char c : text) {
    if (c >= 'a' && c <= 'z') return true;
  }
  return false;
}

std::string Extension(const std::string& path) {
  size_t dot = path.rfind('.');
  size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return path.substr(dot);
}

// The file `base` + `extension` as stored in `folder`; when none is, the
// name in the letter case of `model`'s extension (the sibling it goes with).
std::string Sibling(const std::string& folder, const std::string& base, const char* upper_extension,
                    const std::string& model) {
  std::string wanted = base + upper_extension;
  std::string found = platform::FindEntryIgnoringCase(folder, wanted);
  std::string path = folder + static_cast<char>(platform::kPathSeparator) + found;
  if (FileExists(path) || !HasLowerLetter(Extension(model))) return path;
  std::string lower = upper_extension;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return folder + static_cast<char>(platform::kPathSeparator) + base + lower;
}

TableFiles FilesOf(const std::string& folder, const std::string& wanted_base) {
  TableFiles files;
  files.folder = folder;
  files.dbf = Sibling(folder, wanted_base, ".DBF", "");
  // The others go with the data file's name as stored.
  const std::string base = TableBaseName(files);
  files.cdx = Sibling(folder, base, ".CDX", files.dbf);
  files.fpt = Sibling(folder, base, ".FPT", files.cdx);
  return files;
}

}  // namespace

TableFiles FindTableFiles(const std::string& table_path) {
  size_t slash = table_path.find_last_of("/\\");
  std::string folder = slash == std::string::npos ? "." : table_path.substr(0, slash);
  if (folder.empty()) folder = "/";
  std::string name = slash == std::string::npos ? table_path : table_path.substr(slash + 1);
  size_t dot = name.rfind('.');
  return FilesOf(folder, dot == std::string::npos ? name : name.substr(0, dot));
}

std::string TableBaseName(const TableFiles& files) {
  const std::string name = files.dbf.substr(files.folder.size() + 1);
  return name.substr(0, name.size() - 4);
}

std::string ConversionBaseName(const std::string& table_base) {
  return base::AsciiIEquals(table_base, "PATIENT2") ? "PATIENT3" : "PATIENT2";
}

TableFiles FindConversionFiles(const TableFiles& table) {
  return FilesOf(table.folder, ConversionBaseName(TableBaseName(table)));
}

bool FileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

std::string FileIdentityText(const std::string& path) {
  platform::FileIdentity identity;
  if (!platform::GetFileIdentity(path, identity)) return std::string();
  return std::to_string(identity.volume) + ":" + std::to_string(identity.file_id);
}

}  // namespace tabulix
