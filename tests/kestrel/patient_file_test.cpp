#include "kestrel/patient_file.h"

#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "kestrel/patient_convert.h"
#include "kestrel/support/log_capture.h"
#include "support/system_separators.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using testing_support::ScopedLogCapture;
using testing_support::TempDir;
using testing_support::WriteFile;

// A file as the legacy table tool writes it: ANSI bytes, CR LF line ends.
std::string FileData(std::initializer_list<const char*> lines) {
  std::string text = "[Patient file]\r\n";
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

TEST(ParsePatientFileTest, EveryKey) {
  TempDir dir;
  WriteFile(dir.path() / "FILEDATA.TXT",
            FileData({"NUMERO=P0000001", "NOM=Dupr\xE9", "PRENOM=Fran\xE7ois",
                      "NOMKJ=KJ1", "PRENOMKJ=KJ2", "DATE=19800229", "SECU=1 85 07",
                      "RUE=1 rue Haute", "CODE=69001", "VILLE=Lyon", "TEL1=04 01",
                      "TEL2=06 02", "INFO=a\x11\x10" "b", "PHOTO= 1 ", "EXTNUM=E99"}));
  database::Patient patient;
  ASSERT_TRUE(kes::ParsePatientFile(dir.Wide("FILEDATA.TXT"), patient));
  EXPECT_EQ(patient.dicom_patient_id, L"P0000001");
  EXPECT_EQ(patient.last_name, L"Dupr\u00e9");
  EXPECT_EQ(patient.first_name, L"Fran\u00e7ois");
  EXPECT_EQ(patient.last_name_ideogram, L"KJ1");
  EXPECT_EQ(patient.first_name_ideogram, L"KJ2");
  EXPECT_EQ(kes::BirthDateToText(patient.birth_date), "1980-02-29");
  EXPECT_EQ(patient.ssn, L"1 85 07");
  EXPECT_EQ(patient.address, L"1 rue Haute");
  EXPECT_EQ(patient.postal_code, L"69001");
  EXPECT_EQ(patient.town, L"Lyon");
  EXPECT_EQ(patient.home_phone, L"04 01");
  EXPECT_EQ(patient.cell_phone, L"06 02");
  EXPECT_EQ(patient.comments, L"a\r\nb");
  EXPECT_EQ(patient.photo, L"1");
  EXPECT_EQ(patient.rivo, L"TRQ");
  EXPECT_EQ(patient.sex, L"");
  EXPECT_EQ(patient.pregnancy_status, 4);
  EXPECT_EQ(patient.email, L"");
  EXPECT_NE(patient.create_time.tm_year, 0);
}

struct FileCase {
  const char* label;
  std::string bytes;
  bool parsed;
  const wchar_t* numero;
  const char* birth_date;
  const wchar_t* photo;
};

TEST(ParsePatientFileTest, TableOfFiles) {
  const FileCase cases[] = {
      {"only the three keys", FileData({"NUMERO=P1", "NOM=", "PRENOM="}), true, L"P1", "", L""},
      {"dashed date is no date", FileData({"NUMERO=P1", "DATE=1980-02-29"}), true, L"P1", "",
       L""},
      {"blank date", FileData({"NUMERO=P1", "DATE=        "}), true, L"P1", "", L""},
      {"LF line ends", "[Patient file]\nNUMERO=P2\nDATE=20010109\n", true, L"P2", "2001-01-09",
       L""},
      {"empty photo", FileData({"NUMERO=P1", "PHOTO="}), true, L"P1", "", L""},
      {"lower-case keys", FileData({"numero=P1", "nom=X"}), true, L"", "", L""},
      {"other section", "[patient file]\r\nNUMERO=P1\r\n", false, L"", "", L""},
      {"no section", "NUMERO=P1\r\n", false, L"", "", L""},
      {"empty file", "", false, L"", "", L""},
      {"broken header", "[Patient file\r\nNUMERO=P1\r\n", false, L"", "", L""},
      {"line without '='", FileData({"NUMERO=P1", "garbage"}), false, L"", "", L""},
      {"duplicate key", FileData({"NUMERO=P1", "NUMERO=P2"}), false, L"", "", L""},
  };
  for (const FileCase& c : cases) {
    TempDir dir;
    WriteFile(dir.path() / "FILEDATA.TXT", c.bytes);
    database::Patient patient;
    ScopedLogCapture log;
    EXPECT_EQ(kes::ParsePatientFile(dir.Wide("FILEDATA.TXT"), patient), c.parsed) << c.label;
    EXPECT_EQ(patient.dicom_patient_id, c.numero) << c.label;
    EXPECT_EQ(kes::BirthDateToText(patient.birth_date), c.birth_date) << c.label;
    EXPECT_EQ(patient.photo, c.photo) << c.label;
  }
}

TEST(ParsePatientFileTest, UnreadableFileIsFalseWithoutLog) {
  TempDir dir;
  database::Patient patient;
  ScopedLogCapture log;
  EXPECT_FALSE(kes::ParsePatientFile(dir.Wide("FILEDATA.TXT"), patient));
  EXPECT_EQ(log.Text(), "");
}

TEST(ParsePatientFileTest, ParseErrorIsLoggedAtDebug) {
  TempDir dir;
  WriteFile(dir.path() / "FILEDATA.TXT", "[Patient file\r\n");
  database::Patient patient;
  ScopedLogCapture log;
  EXPECT_FALSE(kes::ParsePatientFile(dir.Wide("FILEDATA.TXT"), patient));
  EXPECT_TRUE(log.HasLine("DEBUG", "ParsePatientFile() - read_ini error:"));
}

TEST(ConvertInfoLineBreaksTest, InverseOfTheWriter) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\x11\x10" "b", "a\r\nb"},
      {"a\x10" "b", "a\nb"},
      {"a\x11" "b", "a\rb"},
      {"a\x10\x11" "b", "a\n\rb"},
      {"\x11\x10\x11\x10", "\r\n\r\n"},
      {"plain", "plain"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string text = c.first;
    kes::ConvertInfoLineBreaks(text);
    EXPECT_EQ(text, c.second);
  }
}

TEST(SetPatientPhotoPathTest, FindsThePqpatFile) {
  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    const char* found;  // relative name, or "" for none
  };
  const Case cases[] = {
      {{"PQPAT.JPG", "a.dcm"}, {}, "PQPAT.JPG"},
      {{"pqpat.bmp"}, {}, "pqpat.bmp"},
      {{"PQPAT"}, {}, "PQPAT"},
      {{"PQPAT.old.jpg"}, {}, ""},
      {{}, {"PQPAT.JPG"}, ""},
      {{"photo.jpg"}, {}, ""},
      // Where a stopped run moved it.
      {{".data/PQPAT.JPG", "a.dcm"}, {}, ".data/PQPAT.JPG"},
      {{".DATA/pqpat.jpg"}, {}, ".DATA/pqpat.jpg"},
      {{"PQPAT.JPG", ".data/PQPAT.BMP"}, {}, "PQPAT.JPG"},
      {{".data/sub/PQPAT.JPG", ".data/notes.txt"}, {}, ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::create_directories(dir.path() / "P1");
    for (const std::string& file : c.files) WriteFile(dir.path() / "P1" / file, "jpg");
    for (const std::string& folder : c.folders) fs::create_directories(dir.path() / "P1" / folder);
    std::wstring photo = L"1";
    kes::SetPatientPhotoPath(dir.Wide("P1"), photo);
    const std::wstring expected =
        *c.found ? testing_support::SystemWide(dir, std::string("P1/") + c.found) : L"";
    EXPECT_EQ(photo, expected) << c.found;
  }
}

TEST(SetPatientPhotoPathTest, NoFlagNoSearch) {
  TempDir dir;
  WriteFile(dir.path() / "P1/PQPAT.JPG", "jpg");
  std::wstring photo;
  kes::SetPatientPhotoPath(dir.Wide("P1"), photo);
  EXPECT_EQ(photo, L"");
}

TEST(SetPatientPhotoPathTest, TwoCandidatesGiveTheFirstListed) {
  TempDir dir;
  WriteFile(dir.path() / "P1/pqpat.BMP", "bmp");
  WriteFile(dir.path() / "P1/PQPAT.JPG", "jpg");
  std::wstring photo = L"1";
  kes::SetPatientPhotoPath(dir.Wide("P1"), photo);
  std::wstring first;
  for (fs::directory_iterator it(dir.path() / "P1"), end; it != end; ++it) {
    first = testing_support::SystemWide(dir, "P1/" + it->path().filename().string());
    break;
  }
  EXPECT_EQ(photo, first);
}

}  // namespace
