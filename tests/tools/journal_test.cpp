// The journal files' reader and writer.

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>
#include <string>
#include <vector>

#include "journal/journal_reader.h"
#include "journal/journal_writer.h"
#include "support/temp_dir.h"

namespace {

using journal::Record;

TEST(JournalTest, ValuesComeBackByteForByte) {
  testing_support::TempDir dir;
  const std::string path = dir.Utf8("a.jrn");
  const std::vector<Record> written = {
      {"patient",
       {{"pt_key", "7"},
        {"last_name", "Müller-Œuvre 李"},
        {"comments", "line 1\r\nline\t2\\n\\"},
        {"email", ""}}},
      {"ptdir", {{"pt_key", "7"}, {"path", "%AR%\\M.KXM\\M0000007"}}},
      {"patient", {}},
  };
  std::string error;
  ASSERT_TRUE(journal::WriteJournalFile(path, written, &error)) << error;
  EXPECT_FALSE(boost::filesystem::exists(path + ".part"));

  const std::string text = testing_support::ReadFile(path);
  EXPECT_EQ(text.substr(0, text.find('\n')), "KESTREL-JOURNAL 1");
  EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), "END 3\n");

  std::vector<Record> read;
  ASSERT_TRUE(journal::ReadJournalFile(path, read, &error)) << error;
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].kind, "patient");
  ASSERT_EQ(read[0].fields.size(), 4u);
  EXPECT_EQ(*read[0].Find("last_name"), "Müller-Œuvre 李");
  EXPECT_EQ(*read[0].Find("comments"), "line 1\r\nline\t2\\n\\");
  EXPECT_EQ(*read[0].Find("email"), "");  // empty, not absent
  EXPECT_EQ(read[0].Find("guid"), nullptr);
  EXPECT_EQ(*read[1].Find("path"), "%AR%\\M.KXM\\M0000007");
  EXPECT_TRUE(read[2].fields.empty());
}

TEST(JournalTest, WriterRefusesWhatCannotBeReadBack) {
  testing_support::TempDir dir;
  const std::string path = dir.Utf8("a.jrn");
  const std::vector<Record> bad[] = {
      {{"Patient", {}}},
      {{"patient", {{"last name", "x"}}}},
      {{"patient", {{"pt_key", "1"}, {"pt_key", "2"}}}},
      {{"patient", {{"last_name", "M\xFCller"}}}},  // code page 1252, not UTF-8
      {{"patient", {{"last_name", std::string("a\0b", 3)}}}},
  };
  for (const auto& records : bad) {
    std::string error;
    EXPECT_FALSE(journal::WriteJournalFile(path, records, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(boost::filesystem::exists(path));
    EXPECT_FALSE(boost::filesystem::exists(path + ".part"));
  }
}

TEST(JournalTest, ReaderFailsClearlyOnDamagedFiles) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", "the file is empty"},
      {"KESTREL-JOURNAL 1\n", "no end line"},
      {"JOURNAL 1\nEND 0\n", "line 1: not a journal"},
      {"\xEF\xBB\xBFKESTREL-JOURNAL 1\nEND 0\n", "line 1: not a journal"},
      {"KESTREL-JOURNAL 2\nEND 0\n", "line 1: unsupported journal version '2'"},
      // Cut inside a record, and cut after a whole record.
      {"KESTREL-JOURNAL 1\npatient\tpt_key=1\tlast_na", "line 2: the file ends inside a line"},
      {"KESTREL-JOURNAL 1\npatient\tpt_key=1\n", "no end line"},
      {"KESTREL-JOURNAL 1\npatient\tpt_key=1\nEND 2\n", "line 3: the end line counts 2"},
      {"KESTREL-JOURNAL 1\nEND 0\npatient\tpt_key=1\n", "line 2: text after the end line"},
      {"KESTREL-JOURNAL 1\npatient\tpt_key\nEND 1\n", "line 2: field 'pt_key' has no '='"},
      {"KESTREL-JOURNAL 1\npatient\tx=a\\qb\nEND 1\n", "line 2: field 'x' has a bad escape"},
      {"KESTREL-JOURNAL 1\npatient\tx=M\xFCller\nEND 1\n", "line 2: field 'x' is not UTF-8"},
      {"KESTREL-JOURNAL 1\n\nEND 0\n", "line 2: invalid record kind ''"},
      {"KESTREL-JOURNAL 1\nEND x\n", "line 2: malformed end line"},
  };
  for (const Case& c : cases) {
    std::vector<Record> records = {Record{"kept", {}}};
    std::string error;
    EXPECT_FALSE(journal::ParseJournal(c.text, "j.jrn", records, &error)) << c.text;
    EXPECT_EQ(error.find(std::string("j.jrn: ") + c.message), 0u) << error;
    EXPECT_EQ(records.size(), 1u) << "a failed read appends nothing";
  }
}

TEST(JournalTest, ReaderTakesWindowsLineEnds) {
  std::vector<Record> records;
  std::string error;
  ASSERT_TRUE(journal::ParseJournal("KESTREL-JOURNAL 1\r\nptdir\tpath=a\\rb\r\nEND 1\r\n", "j",
                                    records, &error))
      << error;
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(*records[0].Find("path"), "a\rb");
}

TEST(JournalTest, MissingFileFails) {
  testing_support::TempDir dir;
  std::vector<Record> records;
  std::string error;
  EXPECT_FALSE(journal::ReadJournalFile(dir.Utf8("none.jrn"), records, &error));
  EXPECT_NE(error.find("none.jrn: cannot be read"), std::string::npos) << error;
}

}  // namespace
