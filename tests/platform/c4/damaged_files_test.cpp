// Damaged files give an error, never a crash or a read outside the file,
// and nothing is written to any of the table's files.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "c4_test_util.h"
#include "platform/c4/byte_order.h"
#include "support/temp_dir.h"

#include <boost/filesystem/operations.hpp>

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

struct Files {
  std::string dbf, fpt, cdx;
};

class C4DamagedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DATA4* data = c4_test::CreatePatientTable(code_.get(), dir_.Utf8("PATIENTS.DBF"));
    ASSERT_NE(data, nullptr);
    for (const char* numero : {"M0000001", "M0000002", "M0000003"}) {
      c4_test::Row row = c4_test::Patient(numero, "MARTIN", numero);
      row["INFO"] = std::string(300, 'x') + numero;
      ASSERT_EQ(c4_test::AppendRow(data, row), 0);
    }
    ASSERT_EQ(d4close(data), 0);
    good_ = Current();
  }

  Files Current() const {
    return {ReadFile(dir_.path() / "PATIENTS.DBF"), ReadFile(dir_.path() / "PATIENTS.FPT"),
            ReadFile(dir_.path() / "PATIENTS.CDX")};
  }

  void Install(const Files& files) {
    WriteFile(dir_.path() / "PATIENTS.DBF", files.dbf);
    WriteFile(dir_.path() / "PATIENTS.FPT", files.fpt);
    WriteFile(dir_.path() / "PATIENTS.CDX", files.cdx);
  }

  testing_support::TempDir dir_;
  c4_test::ScopedCode code_;
  Files good_;
};

// Offsets in the data file: the header is 32 bytes, 15 descriptors of 32
// and the end mark, so the records start at 513; INFO lies at 257.
constexpr size_t kFirstRecord = 513;
constexpr size_t kInfoOffset = 257;

TEST_F(C4DamagedFilesTest, OpeningADamagedTableFailsAndWritesNothing) {
  struct Case {
    const char* name;
    std::function<void(Files*)> damage;
    const char* said;
  };
  const Case cases[] = {
      {"data file truncated in a record", [](Files* f) { f->dbf.resize(f->dbf.size() - 100); }, "truncated"},
      {"data file shorter than its header", [](Files* f) { f->dbf.resize(20); }, "too short"},
      {"header length past the end",
       [](Files* f) { c4::StoreLe16(c4::Bytes(&f->dbf[0]) + 8, 0xFFFF); }, "past the end"},
      {"header length inside the field list",
       [](Files* f) { c4::StoreLe16(c4::Bytes(&f->dbf[0]) + 8, 100); }, "does not end within"},
      {"record length that lies",
       [](Files* f) { c4::StoreLe16(c4::Bytes(&f->dbf[0]) + 10, 200); }, "record length"},
      {"record count past the end",
       [](Files* f) { c4::StoreLe32(c4::Bytes(&f->dbf[0]) + 4, 1000); }, "truncated"},
      {"field of an unknown type", [](Files* f) { f->dbf[32 + 11] = 'X'; }, "cannot read"},
      {"memo file truncated", [](Files* f) { f->fpt.resize(300); }, "too short to be a memo file"},
      {"memo pointer past the end",
       [](Files* f) { f->dbf.replace(kFirstRecord + kInfoOffset, 10, "    999999"); }, "outside"},
      {"memo pointer into the header",
       [](Files* f) { f->dbf.replace(kFirstRecord + kInfoOffset, 10, "         1"); }, "outside"},
      {"memo pointer that is not a number",
       [](Files* f) { f->dbf.replace(kFirstRecord + kInfoOffset, 10, "      12ab"); }, "outside"},
      {"memo block size zero", [](Files* f) { f->fpt[6] = f->fpt[7] = 0; }, "block size is 0"},
      {"memo file missing", [](Files* f) { f->fpt.clear(); }, "memo file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Files damaged = good_;
    c.damage(&damaged);
    Install(damaged);
    if (damaged.fpt.empty()) boost::filesystem::remove(dir_.path() / "PATIENTS.FPT");
    EXPECT_EQ(d4open(code_.get(), dir_.Utf8("PATIENTS.DBF").c_str()), nullptr);
    EXPECT_LT(code_->errorCode, 0);
    EXPECT_NE(std::string(error4text(code_.get())).find(c.said), std::string::npos)
        << error4text(code_.get());
    Files after = Current();
    EXPECT_EQ(after.dbf, damaged.dbf);
    EXPECT_EQ(after.fpt, damaged.fpt);
    EXPECT_EQ(after.cdx, damaged.cdx);
  }
}

TEST_F(C4DamagedFilesTest, AMemoCutShortIsAnErrorWhenRead) {
  Files damaged = good_;
  damaged.fpt.resize(damaged.fpt.size() - 200);  // the last memo's text runs past the end
  Install(damaged);
  DATA4* data = d4open(code_.get(), dir_.Utf8("PATIENTS.DBF").c_str());
  ASSERT_NE(data, nullptr) << error4text(code_.get());
  ASSERT_EQ(d4goLow2(data, 1, 1, 0), 0);
  EXPECT_EQ(c4_test::Get(data, "INFO"), std::string(300, 'x') + "M0000001");
  ASSERT_EQ(d4goLow2(data, 3, 1, 0), 0);
  code_->errorCode = 0;
  EXPECT_EQ(c4_test::Get(data, "INFO"), "");
  EXPECT_EQ(code_->errorCode, e4data);
  EXPECT_NE(std::string(error4text(code_.get())).find("runs past the end"), std::string::npos);
  EXPECT_EQ(d4close(data), 0);
  Files after = Current();
  EXPECT_EQ(after.dbf, damaged.dbf);
  EXPECT_EQ(after.fpt, damaged.fpt);
  EXPECT_EQ(after.cdx, damaged.cdx);
}

TEST_F(C4DamagedFilesTest, AChangeToATableWithADamagedMemoFileFailsAndWritesNothing) {
  struct Case {
    const char* name;
    std::function<void(Files*)> damage;
    const char* said;
  };
  const Case cases[] = {
      // Writing at the block the header names would leave a file of
      // gigabytes, nearly all of it a hole.
      {"next free block far past the end",
       [](Files* f) { c4::StoreBe32(c4::Bytes(&f->fpt[0]), 0x00FFFFFF); }, "past the end"},
      {"memo file cut short", [](Files* f) { f->fpt.resize(f->fpt.size() - 200); }, "past the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Files damaged = good_;
    c.damage(&damaged);
    Install(damaged);
    DATA4* data = d4open(code_.get(), dir_.Utf8("PATIENTS.DBF").c_str());
    ASSERT_NE(data, nullptr) << error4text(code_.get());
    ASSERT_EQ(d4goLow2(data, 1, 1, 0), 0);
    const std::string text = "a new comment";
    f4memoAssignN(c4_test::FieldNamed(data, "INFO"), text.data(), static_cast<unsigned>(text.size()));
    EXPECT_EQ(d4flush(data), e4data);
    EXPECT_NE(std::string(error4text(code_.get())).find(c.said), std::string::npos)
        << error4text(code_.get());
    d4close(data);
    // A grown memo file is not read back whole: it may be gigabytes.
    ASSERT_EQ(boost::filesystem::file_size(dir_.path() / "PATIENTS.FPT"), damaged.fpt.size());
    Files after = Current();
    EXPECT_EQ(after.dbf, damaged.dbf);
    EXPECT_TRUE(after.fpt == damaged.fpt);
    EXPECT_EQ(after.cdx, damaged.cdx);
  }
}

}  // namespace
