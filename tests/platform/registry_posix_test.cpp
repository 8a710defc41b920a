// The registry's Linux stand-in: a regedit export under WINHOST_ROOT.

#include "platform/registry.h"

#include <cwchar>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "platform/registry_cache.h"
#include "support/temp_dir.h"

namespace {

using platform::QueryRegistryValue;
using platform::RegistryKeyExists;
using platform::RegistryValue;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// Every test writes its values under this key, spelled out in full.
const wchar_t kLumaroKey[] = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Pellam\\Lumaro";

// regedit writes its exports in UTF-16LE with a byte-order mark.
std::string Utf16LeWithBom(const std::u16string& text) {
  // The bytes FF FE mark UTF-16LE. Each code unit then follows low byte first, so unit 0x00E9
  // becomes E9, 00.
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// Each test writes registry.reg under root_ and reads it back through the process-wide query
// functions.
class RegistryTest : public ::testing::Test {
 protected:
  void WriteRegistry(const std::string& bytes) {
    testing_support::WriteFile(root_.path() / "registry.reg", bytes);
  }

  // A failed query is reported as a test failure, and the value declared here is returned as it
  // stands.
  RegistryValue Query(const std::wstring& key, const std::wstring& name) {
    RegistryValue value;
    EXPECT_TRUE(QueryRegistryValue(key, name, &value)) << "value " << std::string(name.begin(), name.end());
    return value;
  }

  TempDir root_;
  // WINHOST_ROOT is set to root_, so root_ must be declared first; members are built in
  // declaration order.
  ScopedEnv env_{"WINHOST_ROOT", root_.Utf8()};
};

TEST_F(RegistryTest, ReadsEveryValueTypeOfARegeditExport) {
  WriteRegistry(Utf16LeWithBom(
      u"Windows Registry Editor Version 5.00\r\n"
      u"\r\n"
      u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Pellam\\Lumaro]\r\n"
      u"@=\"default text\"\r\n"
      u"\"InstallDir\"=\"C:\\\\Program Files\\\\Lumaro\\\\\"\r\n"
      u"\"Quote\"=\"say \\\"hi\\\"\"\r\n"
      u"\"Na\\\"me\"=\"odd name\"\r\n"
      u"\"Count\"=dword:0000002a\r\n"
      u"\"Path\"=hex(2):25,00,53,00,79,00,73,00,74,00,65,00,6d,00,52,00,6f,00,6f,00,\\\r\n"
      u"  74,00,25,00,00,00\r\n"
      u"\"Blob\"=hex:01,02,ff\r\n"
      u"\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
      u"\"Big\"=hex(b):01,00,00,00,00,00,00,80\r\n"
      u"\"Name\"=\"Z\u00fcrich \u65e5\u672c \U0001F600\"\r\n"));

  RegistryValue value = Query(kLumaroKey, L"");
  EXPECT_EQ(value.type, platform::kRegString);
  EXPECT_EQ(value.text, L"default text");

  value = Query(kLumaroKey, L"InstallDir");
  // The file's doubled backslashes become single ones, the trailing one included.
  EXPECT_EQ(value.text, L"C:\\Program Files\\Lumaro\\");
  // 24 characters and a NUL make 50 bytes.
  EXPECT_EQ(value.bytes.size(), 2 * (value.text.size() + 1));  // UTF-16 with the NUL
  EXPECT_EQ(Query(kLumaroKey, L"Quote").text, L"say \"hi\"");
  EXPECT_EQ(Query(kLumaroKey, L"Na\"me").text, L"odd name");

  value = Query(kLumaroKey, L"Count");
  EXPECT_EQ(value.type, platform::kRegDword);
  // dword:0000002a is hexadecimal for 42, and bytes hold it low byte first.
  EXPECT_EQ(value.dword, 42u);
  EXPECT_EQ(value.bytes, (std::vector<uint8_t>{0x2a, 0, 0, 0}));

  value = Query(kLumaroKey, L"Path");
  EXPECT_EQ(value.type, platform::kRegExpandString);
  EXPECT_EQ(value.text, L"%SystemRoot%");  // kept unexpanded, as the registry holds it
  // The 20 bytes on the first line and the 6 on its continuation line make 26: the 12 units of the
  // text and a NUL.
  EXPECT_EQ(value.bytes.size(), 26u);

  value = Query(kLumaroKey, L"Blob");
  EXPECT_EQ(value.type, platform::kRegBinary);
  EXPECT_EQ(value.bytes, (std::vector<uint8_t>{0x01, 0x02, 0xff}));

  value = Query(kLumaroKey, L"Multi");
  EXPECT_EQ(value.type, platform::kRegMultiString);
  EXPECT_EQ(value.text, L"a");  // a wide read stops at the first NUL
  // All 10 listed bytes are kept, beyond the point where the text stops.
  EXPECT_EQ(value.bytes.size(), 10u);

  value = Query(kLumaroKey, L"Big");
  EXPECT_EQ(value.type, platform::kRegQword);
  EXPECT_EQ(value.bytes, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0x80}));
  // dword stays 0 for a qword value; its data lives only in bytes.
  EXPECT_EQ(value.dword, 0u);

  value = Query(kLumaroKey, L"Name");
  EXPECT_EQ(value.text, L"Z\u00fcrich \u65e5\u672c \U0001F600");
  EXPECT_EQ(value.bytes.size(), 2u * (10 + 2 + 1));  // the emoji takes a surrogate pair
}

TEST_F(RegistryTest, NamesMatchIgnoringCaseAndHivesTakeShortForms) {
  WriteRegistry(
      "Windows Registry Editor Version 5.00\n\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Pellam\\Lumaro]\n"
      "\"InstallDir\"=\"C:\\\\Lumaro\"\n\n"
      "[HKEY_CURRENT_USER\\Network\\Z]\n"
      "\"RemotePath\"=\"\\\\\\\\server\\\\share\"\n\n"
      "[HKU\\.DEFAULT\\Software\\PELLAM\\PQ\\Version]\n"
      "\"Kelvase\"=dword:00000001\n");

  // The first two spellings differ only in case. The last two reach the same key through HKCR and
  // HKEY_CLASSES_ROOT, read as HKEY_LOCAL_MACHINE\SOFTWARE\Classes. The value name matches without
  // regard to case.
  for (const wchar_t* key : {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Pellam\\Lumaro",
                             L"hklm\\software\\classes\\PELLAM\\lumaro", L"HKCR\\Pellam\\Lumaro",
                             L"HKEY_CLASSES_ROOT\\pellam\\LUMARO"}) {
    RegistryValue value;
    ASSERT_TRUE(QueryRegistryValue(key, L"installdir", &value)) << std::string(key, key + wcslen(key));
    EXPECT_EQ(value.text, L"C:\\Lumaro");
  }
  // The file holds \\\\server\\share, which unescapes to \\server\share.
  EXPECT_EQ(Query(L"HKCU\\Network\\z", L"REMOTEPATH").text, L"\\\\server\\share");
  // The section used HKU; the query uses HKEY_USERS, with key parts in another case.
  EXPECT_EQ(Query(L"HKEY_USERS\\.default\\Software\\Pellam\\PQ\\Version", L"Kelvase").dword, 1u);
}

TEST_F(RegistryTest, TellsAMissingKeyFromAMissingValue) {
  WriteRegistry(
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Pellam\\Lumaro]\r\n"
      "\"InstallDir\"=\"C:\\\\Lumaro\"\r\n");

  RegistryValue value;
  // A marker showing that failed queries leave the output as it was.
  value.text = L"untouched";
  EXPECT_FALSE(QueryRegistryValue(kLumaroKey, L"DbBackupTool", &value));
  // An empty name asks for the key's default (@) value.
  EXPECT_FALSE(QueryRegistryValue(kLumaroKey, L"", &value));  // no default value set
  EXPECT_FALSE(QueryRegistryValue(L"HKLM\\SOFTWARE\\Classes\\Pellam\\Other", L"InstallDir", &value));
  // An unknown hive fails rather than matching anything.
  EXPECT_FALSE(QueryRegistryValue(L"HKEY_NOWHERE\\SOFTWARE", L"InstallDir", &value));
  EXPECT_EQ(value.text, L"untouched");

  EXPECT_TRUE(RegistryKeyExists(kLumaroKey));
  EXPECT_TRUE(RegistryKeyExists(L"HKLM\\Software\\Classes\\Pellam"));  // parents of a listed key
  EXPECT_TRUE(RegistryKeyExists(L"HKEY_CURRENT_USER"));                // a hive alone
  EXPECT_FALSE(RegistryKeyExists(L"HKLM\\SOFTWARE\\Classes\\Pellam\\Other"));
  EXPECT_FALSE(RegistryKeyExists(L"HKEY_NOWHERE"));
}

TEST_F(RegistryTest, MissingOrForeignFileIsAnEmptyRegistry) {
  RegistryValue value;
  // No registry.reg exists yet under root_.
  EXPECT_FALSE(QueryRegistryValue(kLumaroKey, L"InstallDir", &value));
  EXPECT_FALSE(RegistryKeyExists(kLumaroKey));

  // regedit refuses a file without its header line.
  WriteRegistry(
      "REGEDIT\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Pellam\\Lumaro]\n"
      "\"InstallDir\"=\"C:\\\\Lumaro\"\n");
  EXPECT_FALSE(QueryRegistryValue(kLumaroKey, L"InstallDir", &value));
  EXPECT_FALSE(RegistryKeyExists(kLumaroKey));
}

TEST_F(RegistryTest, ReadsUtf8WithOrWithoutByteOrderMark) {
  // The second prefix is the UTF-8 byte-order mark, and \xC3\xBC in the value is ü in UTF-8.
  for (const std::string bom : {"", "\xEF\xBB\xBF"}) {
    WriteRegistry(bom +
                  "Windows Registry Editor Version 5.00\n"
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Pellam\\Lumaro]\n"
                  "\"InstallDir\"=\"D:\\\\Z\xC3\xBCrich\"\n");
    EXPECT_EQ(Query(kLumaroKey, L"InstallDir").text, L"D:\\Z\u00fcrich") << "BOM: " << !bom.empty();
  }
}

TEST_F(RegistryTest, UnreadableLinesArePassedOver) {
  WriteRegistry(
      "Windows Registry Editor Version 5.00\n"
      "\"Orphan\"=\"before any key\"\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Pellam\\Lumaro]\n"
      "; a comment\n"
      "\"Unterminated\"=\"C:\\\\Lumaro\n"
      "\"BadDword\"=dword:xyz\n"
      "\"TooLong\"=dword:123456789\n"
      "\"BadHex\"=hex:01,zz\n"
      "\"Deleted\"=-\n"
      "\"InstallDir\"=\"C:\\\\Lumaro\"\n"
      "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Gone]\n"
      "\"InGone\"=\"x\"\n"
      "[HKEY_UNKNOWN\\Somewhere]\n"
      "\"Data\"=hex:01,\\\n"
      "  02\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Pellam\\Lumaro]\n"
      "\"DbBackupTool\"=\"backup.exe\"\n");

  RegistryValue value;
  // Each of these lines is dropped on its own. The unterminated string does not swallow the lines
  // after it, as InstallDir below shows.
  for (const wchar_t* name : {L"Unterminated", L"BadDword", L"TooLong", L"BadHex", L"Deleted"}) {
    EXPECT_FALSE(QueryRegistryValue(kLumaroKey, name, &value)) << std::string(name, name + wcslen(name));
  }
  // A header starting with [- deletes its key, so neither the key nor its value InGone is kept.
  EXPECT_FALSE(RegistryKeyExists(L"HKLM\\SOFTWARE\\Classes\\Gone"));
  EXPECT_EQ(Query(kLumaroKey, L"InstallDir").text, L"C:\\Lumaro");
  EXPECT_EQ(Query(kLumaroKey, L"DbBackupTool").text, L"backup.exe");  // sections merge
}

TEST_F(RegistryTest, WideBufferTakesValuesUpToOneCharacterLessThanItsSize) {
  WriteRegistry("Windows Registry Editor Version 5.00\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Pellam\\Lumaro]\n"
                "\"Fits\"=\"" + std::string(259, 'a') + "\"\n"
                "\"TooLong\"=\"" + std::string(260, 'a') + "\"\n");

  const RegistryValue fits = Query(kLumaroKey, L"Fits");
  EXPECT_EQ(fits.text.size(), 259u);
  // 259 characters and the closing NUL fill a 260-unit buffer exactly; 260 characters would need
  // 261.
  EXPECT_TRUE(platform::FitsWideBuffer(fits, 260));
  const RegistryValue too_long = Query(kLumaroKey, L"TooLong");
  EXPECT_EQ(too_long.text.size(), 260u);  // the layer hands back the whole value
  EXPECT_FALSE(platform::FitsWideBuffer(too_long, 260));
}

TEST_F(RegistryTest, ADeepKeyIsKeptOnceAndItsParentsExist) {
  // 16,000 levels in a 48 KB file: the path of every parent, kept apart,
  // would take memory in the square of the depth (over a gigabyte).
  constexpr int kDepth = 16000;
  // Each level adds the two characters \k, so cutting 2 × level characters from the end gives the
  // ancestor that many levels up.
  std::wstring deep = L"HKEY_LOCAL_MACHINE";
  for (int level = 0; level < kDepth; ++level) deep += L"\\k";
  WriteRegistry("Windows Registry Editor Version 5.00\n"
                "[" + std::string(deep.begin(), deep.end()) + "]\n"
                "\"Leaf\"=\"deep\"\n"
                "[HKEY_CURRENT_USER\\Software\\LumaroX\\Sub]\n");

  EXPECT_EQ(Query(deep, L"leaf").text, L"deep");
  // Only the deep key and HKCU\Software\LumaroX\Sub are listed. Their parents exist without being
  // kept as listed keys. Asking with the same path reads the same cache the queries used.
  EXPECT_EQ(platform::ProcessRegistryCache().Get(root_.Utf8("registry.reg"))->listed_key_count(), 2u);
  for (const size_t level : {size_t{0}, size_t{1}, size_t{kDepth / 2}, size_t{kDepth - 1}}) {
    EXPECT_TRUE(RegistryKeyExists(deep.substr(0, deep.size() - 2 * level))) << "level " << kDepth - level;
  }
  EXPECT_FALSE(RegistryKeyExists(deep + L"\\k"));
  // Replacing the last k with x names a sibling that was never written.
  EXPECT_FALSE(RegistryKeyExists(deep.substr(0, deep.size() - 1) + L"x"));
  EXPECT_TRUE(RegistryKeyExists(L"HKCU\\Software\\LumaroX"));
  EXPECT_FALSE(RegistryKeyExists(L"HKCU\\Software\\Lumaro"));  // a name's prefix is no parent
}

TEST_F(RegistryTest, QueriesReadTheFileOnceUntilItChanges) {
  WriteRegistry("Windows Registry Editor Version 5.00\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Pellam\\Lumaro]\n"
                "\"InstallDir\"=\"C:\\\\Lumaro\"\n");
  // Old enough to be trusted: a file written just now is read on every query.
  boost::filesystem::last_write_time(root_.path() / "registry.reg", 1000000000);
  // The cache is shared by the whole process, so counts are taken relative to this start.
  const size_t before = platform::ProcessRegistryCache().parse_count();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Query(kLumaroKey, L"InstallDir").text, L"C:\\Lumaro");
  EXPECT_TRUE(RegistryKeyExists(kLumaroKey));
  // Three queries and a key check cost a single parse.
  EXPECT_EQ(platform::ProcessRegistryCache().parse_count(), before + 1);

  WriteRegistry("Windows Registry Editor Version 5.00\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Pellam\\Lumaro]\n"
                "\"InstallDir\"=\"D:\\\\Lumaro\\\\New\"\n");
  // The new text is longer, so the size differs, and the file is freshly written as well; either
  // change makes the cache parse again.
  EXPECT_EQ(Query(kLumaroKey, L"InstallDir").text, L"D:\\Lumaro\\New");
  EXPECT_EQ(platform::ProcessRegistryCache().parse_count(), before + 2);
}

}  // namespace
