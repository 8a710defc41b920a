#include "base/json_util.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include "support/temp_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

Json::Value NestedDocument() {
  Json::Value root;
  root["name"] = "x";
  root["inner"]["count"] = 2;
  return root;
}

std::string Print(const Json::Value& value) {
  std::string out;
  base::JsonToString(value, out);
  return out;
}

TEST(JsonUtilTest, JsonToStringIndentsByTab) {
  EXPECT_EQ(Print(NestedDocument()),
            "{\n\t\"inner\" : \n\t{\n\t\t\"count\" : 2\n\t},\n\t\"name\" : \"x\"\n}");
}

TEST(JsonUtilTest, WriteJsonFileIndentsByTwoBlanksAndReplacesTheFile) {
  TempDir dir;
  WriteFile(dir.path() / "out.json", std::string(500, 'z'));
  ASSERT_TRUE(base::WriteJsonFile(dir.Wide("out.json"), NestedDocument()));
  EXPECT_EQ(ReadFile(dir.path() / "out.json"),
            "{\n  \"inner\" : \n  {\n    \"count\" : 2\n  },\n  \"name\" : \"x\"\n}");
}

TEST(JsonUtilTest, WrittenFileReadsBackUnderANonAsciiPath) {
  TempDir dir;
  const std::wstring path = dir.Wide("caf\xc3\xa9.json");
  Json::Value root = NestedDocument();
  root["text"] = "\xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80";
  ASSERT_TRUE(base::WriteJsonFile(path, root));

  Json::Value read;
  std::string errors = "stale";
  ASSERT_TRUE(base::ReadJsonFile(path, read, &errors));
  EXPECT_EQ(read, root);
  EXPECT_EQ(errors, "");
}

TEST(JsonUtilTest, WriteJsonFileReportsFailures) {
  TempDir dir;
  EXPECT_FALSE(base::WriteJsonFile(dir.Wide("missing/out.json"), NestedDocument()));
  EXPECT_FALSE(base::WriteJsonFile(dir.Wide(), NestedDocument()));
  if (boost::filesystem::exists("/dev/full")) {
    // Opens fine, but every write fails with "no space left".
    EXPECT_FALSE(base::WriteJsonFile(L"/dev/full", NestedDocument()));
  }
}

TEST(JsonUtilTest, ReadJsonFileReportsMissingAndMalformedFiles) {
  TempDir dir;
  Json::Value root;
  std::string errors;
  EXPECT_FALSE(base::ReadJsonFile(dir.Wide("missing.json"), root, &errors));
  EXPECT_EQ(errors, "Failed to open file");
  EXPECT_FALSE(base::ReadJsonFile(dir.Wide("missing.json"), root, nullptr));

  WriteFile(dir.path() / "bad.json", "{\"a\": 1,,}");
  EXPECT_FALSE(base::ReadJsonFile(dir.Wide("bad.json"), root, &errors));
  EXPECT_EQ(errors, "* Line 1, Column 9\n  Missing '}' or object member name\n");
}

TEST(JsonUtilTest, ReadJsonFileAcceptsCrLfLineEnds) {
  TempDir dir;
  WriteFile(dir.path() / "config.json", "{\r\n  \"a\" : \"b\"\r\n}\r\n");
  Json::Value root;
  ASSERT_TRUE(base::ReadJsonFile(dir.Wide("config.json"), root, nullptr));
  EXPECT_EQ(root["a"].asString(), "b");
}

TEST(JsonUtilTest, ParseJsonReportsTheParserResult) {
  Json::Value root;
  std::string errors;
  ASSERT_TRUE(base::ParseJson("{\"lastName\": \"\\u00e9\", \"n\": [1, 2]}", root, &errors));
  EXPECT_EQ(root["lastName"].asString(), "\xc3\xa9");
  EXPECT_EQ(root["n"].size(), 2u);
  EXPECT_EQ(errors, "");

  EXPECT_FALSE(base::ParseJson("", root, &errors));
  EXPECT_NE(errors, "");
  EXPECT_FALSE(base::ParseJson("{\"a\": }", root, nullptr));
}

TEST(JsonUtilTest, WritersEscapeEveryNonAsciiCharacter) {
  struct Case {
    std::string text;
    std::string printed;
  } cases[] = {
      {"caf\xc3\xa9", R"("caf\u00e9")"},
      {"\xe4\xb8\xad", R"("\u4e2d")"},
      {"\xf0\x9f\x98\x80", R"("\ud83d\ude00")"},
      {"\"\\\b\f\n\r\t", R"("\"\\\b\f\n\r\t")"},
      {std::string("a\0b\x01\x1f", 5), R"("a\u0000b\u0001\u001f")"},
      {"/\x7f~", "\"/\x7f~\""},
      // Ill-formed UTF-8 never swallows the characters after it.
      {"\xff", R"("\ufffd")"},
      {"\xc3 x", R"("\ufffd x")"},
      {"\x80" "A", R"("\ufffdA")"},
      {"\xe4\xb8" "\"", R"("\ufffd\"")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Print(Json::Value(c.text)), c.printed) << c.printed;
  }
}

TEST(JsonUtilTest, WrittenTextIsAsciiForAnyBytes) {
  std::string all_bytes;
  for (int b = 0; b < 256; ++b) all_bytes.push_back(static_cast<char>(b));
  Json::Value root;
  root[all_bytes] = all_bytes;
  root["list"].append(all_bytes);

  TempDir dir;
  ASSERT_TRUE(base::WriteJsonFile(dir.Wide("bytes.json"), root));
  for (const std::string& text : {Print(root), ReadFile(dir.path() / "bytes.json")}) {
    for (unsigned char c : text) ASSERT_LT(c, 0x80) << text;
  }
  EXPECT_NE(Print(root).find(R"(\ufffd" : )"), std::string::npos) << "bad bytes in a member name";
}

}  // namespace
