// Other xBase programs agree with the layer: python3-dbfread reads the
// rows, memos and deletion marks it writes, Perl's XBase::Index reads
// every tag of its index, and it reads tables that python3-dbf and FoxPro
// wrote. The readers run as small scripts beside this file.

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

#include "c4_test_util.h"
#include "concurrent_writers.h"
#include "reader_scripts.h"
#include "platform/c4/byte_order.h"
#include "platform/c4/cdx_format.h"
#include "platform/c4/cdx_reader.h"
#include "support/temp_dir.h"

#include <boost/filesystem/operations.hpp>

namespace {

using c4_test::AppendRow;
using c4_test::Patient;
using testing_support::ReadFile;

using c4_test::Hex;
using c4_test::Output;
using c4_test::Perl;
using c4_test::Python;
using c4_test::Quoted;
using c4_test::ScriptPath;
using c4_test::WithoutEmptyLast;

std::string Trimmed(std::string text, bool both_ends) {
  text.erase(text.find_last_not_of(std::string(" \0", 2)) + 1);
  if (both_ends) text.erase(0, text.find_first_not_of(' '));
  return text;
}

// The rows as the layer reads them, in the scripts' line format: live rows
// then deleted ones, each field in hex.
std::vector<std::string> LayerRows(DATA4* data) {
  std::vector<std::string> live, deleted;
  for (long recno = 1; recno <= d4recCountDo2(data); ++recno) {
    EXPECT_EQ(d4goLow2(data, recno, 1, 0), 0);
    std::string line = d4deleted(data) ? "D" : "L";
    for (int j = 1; j <= d4numFields(data); ++j) {
      FIELD4* field = d4fieldJ(data, j);
      std::string value(f4memoPtr(field), f4memoLen(field));
      if (f4type(field) != 'M') value = Trimmed(value, f4type(field) == 'N');
      line += "\t" + Hex(value);
    }
    (d4deleted(data) ? deleted : live).push_back(line);
  }
  live.insert(live.end(), deleted.begin(), deleted.end());
  return live;
}

class C4IndependentReadersTest : public ::testing::Test {
 protected:
  std::string TablePath() const { return dir_.Utf8("PATIENTS.DBF"); }
  testing_support::TempDir dir_;
  c4_test::ScopedCode code_;
};

TEST_F(C4IndependentReadersTest, DbfreadReadsTheRowsMemosAndDeletionMarks) {
  std::string long_memo;
  for (int i = 0; long_memo.size() < 3000; ++i) long_memo += "Zeile " + std::to_string(i) + " \xE9\xE8\r\n";
  DATA4* data = c4_test::CreatePatientTable(code_.get(), TablePath());
  ASSERT_NE(data, nullptr) << error4text(code_.get());
  c4_test::Row first = Patient("M0000001", "M\xFCller", "J\xE9r\xF4me");
  first["DATE"] = "19311224";
  first["INFO"] = long_memo;
  first["PHOTO"] = "1";
  ASSERT_EQ(AppendRow(data, first), 0);
  for (const char* numero : {"D0000001", "B0000001", "Z0000001", "K0000001"}) {
    c4_test::Row row = Patient(numero, "NOM " + std::string(numero), "Pr\xE9nom");
    row["INFO"] = std::string("note of ") + numero;
    ASSERT_EQ(AppendRow(data, row), 0);
  }
  ASSERT_EQ(d4goLow2(data, 2, 1, 0), 0);
  c4_test::Assign(data, {{"INFO", long_memo + "changed"}, {"VILLE", "Saint-\xC9tienne"}});
  ASSERT_EQ(d4flush(data), 0);
  for (long recno : {3, 4}) {
    ASSERT_EQ(d4goLow2(data, recno, 1, 0), 0);
    d4delete(data);
    ASSERT_EQ(d4flush(data), 0);
  }
  d4recall(data);
  ASSERT_EQ(d4flush(data), 0);
  ASSERT_EQ(d4close(data), 0);

  Output read = Python(ScriptPath("read_dbf.py"), Quoted(TablePath()));
  SKIP_WITHOUT_READER(read);
  ASSERT_EQ(read.status, 0) << ::testing::PrintToString(read.lines);
  data = d4open(code_.get(), TablePath().c_str());
  ASSERT_NE(data, nullptr);
  std::vector<std::string> layer = LayerRows(data);
  EXPECT_EQ(WithoutEmptyLast(read.lines), layer);
  ASSERT_EQ(layer.size(), 5u);
  EXPECT_EQ(layer.back().substr(0, 2), "D\t");
  EXPECT_EQ(d4close(data), 0);
}

// The keys of a tag as the layer holds them: record number, a tab, the key
// without trailing blanks in hex.
std::vector<std::string> LayerKeys(DATA4* data, const char* tag, const char* key_fields[]) {
  std::vector<std::string> lines;
  d4tagSelect(data, d4tag(data, tag));
  for (int rc = d4top(data); rc == 0 && !d4eof(data); rc = d4skip(data, 1)) {
    std::string key;
    for (const char** f = key_fields; *f != nullptr; ++f) {
      FIELD4* field = c4_test::FieldNamed(data, *f);
      key += std::string(f4ptr(field), f4len(field));
    }
    lines.push_back(std::to_string(d4recNoLow(data)) + "\t" + Hex(Trimmed(key, false)));
  }
  return lines;
}

TEST_F(C4IndependentReadersTest, XBaseIndexReadsEveryTagOfALargeTable) {
  DATA4* data = c4_test::CreatePatientTable(code_.get(), TablePath());
  ASSERT_NE(data, nullptr);
  const char* last_names[] = {"MARTIN", "BERNARD", "DUBOIS", "THOMAS", "ROBERT", "RICHARD", "PETIT"};
  for (int i = 1; i <= 5000; ++i) {
    char numero[16];
    // Some numbers have a letter second, which CRITERE_NUMERO leaves out.
    std::snprintf(numero, sizeof numero, i % 50 == 0 ? "%cX%06d" : "%c%07d", 'A' + i % 26, i);
    c4_test::Row row = Patient(numero, last_names[i % 7] + std::string(i % 3, 'E'),
                               "Prenom" + std::to_string(i * 7919 % 5000));
    ASSERT_EQ(AppendRow(data, row), 0) << i;
  }
  for (long recno = 9; recno <= 5000; recno += 9) {
    ASSERT_EQ(d4goLow2(data, recno, 1, 0), 0);
    d4delete(data);
  }
  ASSERT_EQ(d4close(data), 0);

  // Every tag is deep enough to need interior nodes.
  std::string cdx = ReadFile(dir_.path() / "PATIENTS.CDX");
  std::vector<c4::CdxTagInfo> tags;
  c4::Error err;
  ASSERT_TRUE(c4::ReadCdxTags(cdx, "PATIENTS.CDX", &tags, &err)) << err.text;
  for (const auto& tag : tags) {
    EXPECT_EQ(c4::LoadLe16(c4::Bytes(cdx.data()) + tag.root) & c4::kNodeLeaf, 0) << tag.def.name;
  }

  data = d4open(code_.get(), TablePath().c_str());
  ASSERT_NE(data, nullptr);
  const char* name_key[] = {"NOM", "PRENOM", nullptr};
  const char* number_key[] = {"NUMERO", nullptr};
  const char* extnum_key[] = {"EXTNUM", nullptr};
  struct Case {
    const char* tag;
    const char** key;
    size_t keys;
  };
  const Case cases[] = {
      {"CRITERE_NO", name_key, 5000 - 555},
      {"CRITERE_NU", number_key, 5000 - 555 - 89},
      {"CRITERE_EX", extnum_key, 5000 - 555},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    Output read = Perl(ScriptPath("read_cdx.pl"), Quoted(dir_.Utf8("PATIENTS.CDX")) + " " + c.tag);
    SKIP_WITHOUT_READER(read);
    ASSERT_EQ(read.status, 0) << ::testing::PrintToString(read.lines);
    std::vector<std::string> expected = LayerKeys(data, c.tag, c.key);
    EXPECT_EQ(expected.size(), c.keys);
    EXPECT_EQ(WithoutEmptyLast(read.lines), expected);
  }
  EXPECT_EQ(d4close(data), 0);
}

// Names whose next key goes on with a blank where the previous one's
// trailing blanks begin ("MARTIN Jean", "MARTIN Jean Pierre"): a key must
// share no byte of the blanks the previous key does not store.
TEST_F(C4IndependentReadersTest, XBaseIndexReadsNameKeysWithBlanksInside) {
  DATA4* data = c4_test::CreatePatientTable(code_.get(), TablePath());
  ASSERT_NE(data, nullptr);
  const std::pair<const char*, const char*> names[] = {
      {"MARTIN", "Jean"},        {"MARTIN", "Jean Pierre"},  {"MARTIN", "Jean Pierre Marie"},
      {"MARTIN", "Jean-Luc"},    {"MARTIN", ""},             {"MARTIN DU GARD", "Roger"},
      {"MARTIN DU", "Anne"},     {"DE LA TOUR", "Eve"},      {"DE", "Luc"},
      {"DE LA", "Paul"},         {"LE", ""},                 {"LE ROY", "Ida"},
  };
  int i = 0;
  for (const auto& name : names) {
    char numero[16];
    std::snprintf(numero, sizeof numero, "M%07d", ++i);
    ASSERT_EQ(AppendRow(data, Patient(numero, name.first, name.second)), 0) << i;
  }
  ASSERT_EQ(d4close(data), 0);

  data = d4open(code_.get(), TablePath().c_str());
  ASSERT_NE(data, nullptr);
  const char* name_key[] = {"NOM", "PRENOM", nullptr};
  Output read = Perl(ScriptPath("read_cdx.pl"), Quoted(dir_.Utf8("PATIENTS.CDX")) + " CRITERE_NO");
  SKIP_WITHOUT_READER(read);
  ASSERT_EQ(read.status, 0) << ::testing::PrintToString(read.lines);
  std::vector<std::string> expected = LayerKeys(data, "CRITERE_NOM", name_key);
  EXPECT_EQ(expected.size(), std::size(names));
  EXPECT_EQ(WithoutEmptyLast(read.lines), expected);
  EXPECT_EQ(d4close(data), 0);
}

// Concurrent writer processes leave a table that dbfread and XBase::Index
// read as the layer does.
TEST_F(C4IndependentReadersTest, ReadersAgreeOnATableConcurrentWritersFilled) {
  DATA4* data = c4_test::CreatePatientTable(code_.get(), TablePath());
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(d4close(data), 0);
  ASSERT_EQ(c4_test::AddRowsConcurrently(TablePath(), 8, 50), 0) << "writer processes failed";

  Output rows = Python(ScriptPath("read_dbf.py"), Quoted(TablePath()));
  SKIP_WITHOUT_READER(rows);
  ASSERT_EQ(rows.status, 0) << ::testing::PrintToString(rows.lines);
  data = d4open(code_.get(), TablePath().c_str());
  ASSERT_NE(data, nullptr);
  std::vector<std::string> layer = LayerRows(data);
  EXPECT_EQ(layer.size(), 400u);
  EXPECT_EQ(WithoutEmptyLast(rows.lines), layer);
  const char* number_key[] = {"NUMERO", nullptr};
  const char* name_key[] = {"NOM", "PRENOM", nullptr};
  for (const auto& tag : {std::make_pair("CRITERE_NU", number_key), std::make_pair("CRITERE_NO", name_key)}) {
    SCOPED_TRACE(tag.first);
    Output keys = Perl(ScriptPath("read_cdx.pl"), Quoted(dir_.Utf8("PATIENTS.CDX")) + " " + tag.first);
    SKIP_WITHOUT_READER(keys);
    ASSERT_EQ(keys.status, 0) << ::testing::PrintToString(keys.lines);
    std::vector<std::string> expected = LayerKeys(data, tag.first, tag.second);
    EXPECT_EQ(expected.size(), 400u);
    EXPECT_EQ(WithoutEmptyLast(keys.lines), expected);
  }
  EXPECT_EQ(d4close(data), 0);
}

TEST_F(C4IndependentReadersTest, TheLayerReadsAndExtendsATablePythonDbfWrote) {
  const std::string path = dir_.Utf8("MIDDLE.DBF");
  Output written = Python(ScriptPath("write_dbf.py"), Quoted(path) + " 256");
  SKIP_WITHOUT_READER(written);
  ASSERT_EQ(written.status, 0) << ::testing::PrintToString(written.lines);
  std::string header = ReadFile(path);
  // A backlink area after the field list, and blocks of 256 bytes.
  ASSERT_EQ(c4::LoadLe16(c4::Bytes(header.data()) + 8), 32 + 14 * 32 + 1 + 263u);

  DATA4* data = d4open(code_.get(), path.c_str());
  ASSERT_NE(data, nullptr) << error4text(code_.get());
  EXPECT_EQ(LayerRows(data), WithoutEmptyLast(written.lines));
  EXPECT_EQ(d4index(data, nullptr), nullptr);

  c4_test::Row added = {{"NUMERO", "C0000001"}, {"NOM", "Caron"}, {"INFO", std::string(700, 'i') + "\r\n"}};
  ASSERT_EQ(AppendRow(data, added), 0);
  std::vector<std::string> expected = LayerRows(data);
  EXPECT_EQ(d4close(data), 0);
  Output read = Python(ScriptPath("read_dbf.py"), Quoted(path));
  ASSERT_EQ(read.status, 0) << ::testing::PrintToString(read.lines);
  EXPECT_EQ(WithoutEmptyLast(read.lines), expected);
}

TEST_F(C4IndependentReadersTest, AFoxProTableReadsAsDbfreadReadsIt) {
  for (const char* name : {"dbase_f5.dbf", "dbase_f5.fpt"}) {
    boost::filesystem::copy_file(boost::filesystem::path(C4_FIXTURES_DIR) / name, dir_.path() / name);
  }
  const std::string path = dir_.Utf8("dbase_f5.dbf");
  Output read = Python(ScriptPath("read_dbf.py"), Quoted(path));
  SKIP_WITHOUT_READER(read);
  ASSERT_EQ(read.status, 0) << ::testing::PrintToString(read.lines);
  DATA4* data = d4open(code_.get(), path.c_str());
  ASSERT_NE(data, nullptr) << error4text(code_.get());
  EXPECT_EQ(d4recCountDo2(data), 975);
  EXPECT_EQ(LayerRows(data), WithoutEmptyLast(read.lines));
  EXPECT_EQ(d4close(data), 0);
}

}  // namespace
