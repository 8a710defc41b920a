// The product's places read from the Linux stand-ins of the registry (its
// file) and the special folders under WINHOST_ROOT.

#include "base/product_util.h"

#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "base/code_page.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempDir;

const char kHeader[] = "Windows Registry Editor Version 5.00\r\n\r\n";
const char kLumaroKey[] = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Pellam\\Lumaro]\r\n";
const char kSuiteKey[] =
    "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TRQ8 Suite]\r\n";

// A "name"="text" line of a registry export.
std::string TextValue(const std::string& name, const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\' || c == '"') escaped.push_back('\\');
    escaped.push_back(c);
  }
  return "\"" + name + "\"=\"" + escaped + "\"\r\n";
}

class ProductUtilTest : public ::testing::Test {
 protected:
  void WriteRegistry(const std::string& body) {
    testing_support::WriteFile(root_.path() / "registry.reg", kHeader + body);
  }
  std::wstring Wide(const std::string& relative) const { return root_.Wide(relative); }

  TempDir root_;
  ScopedEnv env_{"WINHOST_ROOT", root_.Utf8()};
};

TEST_F(ProductUtilTest, ConfigFilesLieUnderTheCommonDocumentsFolder) {
  EXPECT_EQ(base::GetCommonDocumentsDir(), L"");
  EXPECT_EQ(base::GetQoraConfigFilePath(), L"");
  EXPECT_EQ(base::GetOrrinConfigXmlPath(), L"");

  fs::create_directories(root_.path() / "Users/Public/Documents");
  const std::wstring documents = base::GetCommonDocumentsDir();
  EXPECT_TRUE(fs::equivalent(documents, root_.path() / "Users/Public/Documents"));
  EXPECT_EQ(base::GetQoraConfigFilePath(), documents + L"/Halvorn/Lumaro/config.json");
  EXPECT_EQ(base::GetOrrinConfigXmlPath(), documents + L"/Halvorn/ORRIN/config.xml");
}

TEST_F(ProductUtilTest, ReadsOnlyStringValuesThatFitTheBuffer) {
  WriteRegistry(std::string(kLumaroKey) + TextValue("InstallDir", "C:\\Program Files\\Lumaro") +
                TextValue("Empty", "") + TextValue("Fits", std::string(259, 'a')) +
                TextValue("TooLong", std::string(260, 'a')) +
                // "%Root%\x" as an expandable string, kept unexpanded
                "\"Expand\"=hex(2):25,00,52,00,6f,00,6f,00,74,00,25,00,5c,00,78,00,00,00\r\n"
                "\"Number\"=dword:00000041\r\n"
                "\"Blob\"=hex:41,00,42,00,00,00\r\n"
                "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n");

  const struct {
    const wchar_t* name;
    bool read;
    std::wstring text;
  } cases[] = {
      {L"InstallDir", true, L"C:\\Program Files\\Lumaro"},
      {L"installdir", true, L"C:\\Program Files\\Lumaro"},
      {L"Empty", true, L""},
      {L"Fits", true, std::wstring(259, L'a')},
      {L"TooLong", false, L""},
      {L"Expand", true, L"%Root%\\x"},
      {L"Number", false, L""},
      {L"Blob", false, L""},
      {L"Multi", false, L""},
      {L"Missing", false, L""},
  };
  for (const auto& c : cases) {
    std::wstring out = L"untouched";
    EXPECT_EQ(base::ReadQoraRegistryValue(c.name, out), c.read) << base::WideToUtf8(c.name);
    EXPECT_EQ(out, c.read ? c.text : L"untouched") << base::WideToUtf8(c.name);
  }
}

TEST_F(ProductUtilTest, AMissingKeyReadsNothing) {
  WriteRegistry(kSuiteKey + TextValue("InstallDir", "C:\\TRQ8"));
  std::wstring out;
  EXPECT_FALSE(base::ReadQoraRegistryValue(L"InstallDir", out));
  EXPECT_EQ(base::GetQoraInstallDir(), L"");
  EXPECT_EQ(base::GetDbBackupToolPath(), L"");
}

TEST_F(ProductUtilTest, BackupToolNeedsBothValues) {
  const struct {
    const char* label;
    std::string values;
    std::wstring tool;
  } cases[] = {
      {"both", TextValue("InstallDir", "C:\\Lumaro") + TextValue("DbBackupTool", "bin\\backup.exe"),
       L"C:\\Lumaro/bin\\backup.exe"},
      {"install folder ends in a separator",
       TextValue("InstallDir", "C:\\Lumaro\\") + TextValue("DbBackupTool", "backup.exe"),
       L"C:\\Lumaro\\backup.exe"},
      {"no tool", TextValue("InstallDir", "C:\\Lumaro"), L""},
      {"empty tool", TextValue("InstallDir", "C:\\Lumaro") + TextValue("DbBackupTool", ""), L""},
      {"no install folder", TextValue("DbBackupTool", "backup.exe"), L""},
      {"install folder not text",
       "\"InstallDir\"=dword:00000001\r\n" + TextValue("DbBackupTool", "backup.exe"), L""},
  };
  for (const auto& c : cases) {
    WriteRegistry(kLumaroKey + c.values);
    EXPECT_EQ(base::GetDbBackupToolPath(), c.tool) << c.label;
  }
}

TEST_F(ProductUtilTest, NginxConfigurationFollowsTheSuitesInstallFolder) {
  WriteRegistry(kSuiteKey + TextValue("InstallDir", "D:\\TRQ8"));
  EXPECT_EQ(base::GetNginxConfPath(), L"D:\\TRQ8/Trq8WebServer-Nginx/conf/nginx.conf");
  WriteRegistry(kSuiteKey + TextValue("InstallDir", ""));
  EXPECT_EQ(base::GetNginxConfPath(), L"");
  WriteRegistry(kSuiteKey);
  EXPECT_EQ(base::GetNginxConfPath(), L"");
}

TEST_F(ProductUtilTest, LogFolderAndBackupResultAreCreatedUnderTheDataFolder) {
  EXPECT_EQ(base::GetPqDataDir(), L"");
  EXPECT_EQ(base::GetQoraLogDir(), L"");
  EXPECT_EQ(base::GetDbBackupResultFilePath(), L"");

  fs::create_directories(root_.path() / "ProgramData");
  const std::wstring pq = base::GetPqDataDir();
  EXPECT_EQ(pq, Wide("ProgramData") + L"/PQ");
  EXPECT_FALSE(fs::exists(pq));  // only named, not created

  const std::wstring log_dir = base::GetQoraLogDir();
  EXPECT_EQ(log_dir, pq + L"/Lumaro/log");
  EXPECT_TRUE(fs::is_directory(log_dir));
  EXPECT_EQ(base::GetQoraLogDir(), log_dir);  // an existing folder is kept
  EXPECT_EQ(base::GetDbBackupResultFilePath(), log_dir + L"/db_backup_result.json");
}

// A file where the log folder belongs is no log folder.
TEST_F(ProductUtilTest, ALogFolderThatIsAFileGivesNoLogFolder) {
  fs::create_directories(root_.path() / "ProgramData/PQ/Lumaro");
  testing_support::WriteFile(root_.path() / "ProgramData/PQ/Lumaro/log", "x");
  EXPECT_EQ(base::GetQoraLogDir(), L"");
  EXPECT_EQ(base::GetDbBackupResultFilePath(), L"");
}

}  // namespace
