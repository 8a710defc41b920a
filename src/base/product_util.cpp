#include "base/product_util.h"

#include <initializer_list>

#include "base/code_page.h"
#include "base/file_util.h"
#include "base/folder_made.h"
#include "base/path.h"
#include "platform/file_name_case.h"
#include "platform/registry.h"
#include "platform/special_folder.h"

namespace base {

namespace {

const wchar_t kQoraRegistryKey[] = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Pellam\\Lumaro";
const wchar_t kSuiteUninstallKey[] =
    L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TRQ8 Suite";

// The buffer, in wide characters, that registry values are read into.
constexpr size_t kValueBufferChars = 260;

// The parts joined one after another with JoinPath.
std::wstring JoinParts(std::initializer_list<std::wstring> parts) {
  std::wstring path;
  for (const std::wstring& part : parts) path = JoinPath(path, part);
  return path;
}

std::wstring GetSpecialFolder(int csidl) {
  std::wstring folder;
  if (!platform::GetSpecialFolderPath(csidl, &folder)) return std::wstring();
  return folder;
}

// Only string types are text: the bytes of a number or a blob read as
// UTF-16 would give a path made of garbage.
bool ReadRegistryText(const std::wstring& key, const std::wstring& value_name,
                      std::wstring& out) {
  platform::RegistryValue value;
  if (!platform::QueryRegistryValue(key, value_name, &value)) return false;
  if (value.type != platform::kRegString && value.type != platform::kRegExpandString) return false;
  if (!platform::FitsWideBuffer(value, kValueBufferChars)) return false;
  out = value.text;
  return true;
}

// `path`, created with its missing parents when it does not exist yet. A
// file in its place is no folder to put anything in: that is a failure,
// not a path to hand out.
std::wstring EnsureDirectory(const std::wstring& path) {
  return EnsureDirectories(path) ? path : std::wstring();
}

}  // namespace

std::wstring GetCommonDocumentsDir() { return GetSpecialFolder(platform::kCsidlCommonDocuments); }

std::wstring GetQoraConfigFilePath() {
  const std::wstring documents = GetCommonDocumentsDir();
  if (documents.empty()) return std::wstring();
  return JoinParts({documents, L"Halvorn", L"Lumaro", L"config.json"});
}

std::wstring GetOrrinConfigXmlPath() {
  const std::wstring documents = GetCommonDocumentsDir();
  if (documents.empty()) return std::wstring();
  return JoinParts({documents, L"Halvorn", L"ORRIN", L"config.xml"});
}

bool ReadQoraRegistryValue(const std::wstring& value_name, std::wstring& out) {
  return ReadRegistryText(kQoraRegistryKey, value_name, out);
}

std::wstring GetQoraInstallDir() {
  std::wstring install_dir;
  if (!ReadQoraRegistryValue(L"InstallDir", install_dir)) return std::wstring();
  return install_dir;
}

std::wstring GetDbBackupToolPath() {
  const std::wstring install_dir = GetQoraInstallDir();
  std::wstring tool;
  if (install_dir.empty() || !ReadQoraRegistryValue(L"DbBackupTool", tool) || tool.empty()) {
    return std::wstring();
  }
  return WithSystemSeparators(JoinPath(install_dir, tool));
}

std::wstring GetNginxConfPath() {
  std::wstring install_dir;
  if (!ReadRegistryText(kSuiteUninstallKey, L"InstallDir", install_dir) || install_dir.empty()) {
    return std::wstring();
  }
  return JoinParts({install_dir, L"Trq8WebServer-Nginx", L"conf", L"nginx.conf"});
}

std::wstring GetPqDataDir() {
  const std::wstring data = GetSpecialFolder(platform::kCsidlCommonAppData);
  if (data.empty()) return std::wstring();
  return JoinPath(data, L"PQ");
}

std::wstring GetQoraLogDir() {
  const std::wstring pq = GetPqDataDir();
  if (pq.empty()) return std::wstring();
  return EnsureDirectory(JoinParts({pq, L"Lumaro", L"log"}));
}

std::wstring GetDbBackupResultFilePath() {
  const std::wstring log_dir = GetQoraLogDir();
  if (log_dir.empty()) return std::wstring();
  return JoinPath(log_dir, L"db_backup_result.json");
}

std::wstring GetQuarantineDir(const std::wstring& archive_root) {
  // The archive comes from Windows, where "quarantine" is the same folder.
  const std::string name =
      platform::FindEntryIgnoringCase(WideToUtf8(archive_root), "Quarantine");
  return EnsureDirectory(JoinPath(archive_root, Utf8ToWide(name)));
}

}  // namespace base
