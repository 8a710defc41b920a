/*
 * Checks that soci's type_conversion for Patient and PatientDir turns records into named values
 * and back, and that those values fit the server writer's inserts. FullPatient fills every field
 * with distinct values, DefaultPatient sets only the two timestamps, RecordValues runs to_base on
 * either and keeps the result alive, Placeholders lists the names an insert binds, and
 * ExpectSamePatient compares two records field by field. The unit tests need no server.
 * PatientTableTest opens an ODBC session in SetUp, adds an image_repo row, then inserts and reads
 * patients through the same conversion.
 */
#include "database/patient_conversion.h"

#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <soci/boost-optional.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include "base/code_page.h"
#include "database/session_factory.h"
#include "database/sql_server_test_base.h"

namespace {

using database::Patient;
using database::PatientDir;

// The server patient writer's two inserts.
const char kPatientInsert[] =
    "INSERT INTO patient (dicom_patient_id, image_repo_id, dpms, ssn, last_name, first_name, "
    "middle_name, prefix_name, suffix_name, first_name_ideogram, last_name_ideogram, sex, "
    "birth_date, pregnancy_status, address, town, postal_code, cell_phone, home_phone, "
    "work_phone, comments, email, photo, deleted, create_time, update_time, delete_time)  "
    "OUTPUT INSERTED.id VALUES (:dicom_patient_id, :image_repo_id, :dpms, :ssn, :last_name, "
    ":first_name, :middle_name, :prefix_name, :suffix_name, :first_name_ideogram, "
    ":last_name_ideogram, :sex, :birth_date, :pregnancy_status, :address, :town, :postal_code, "
    ":cell_phone, :home_phone, :work_phone, :comments, :email, :photo, :deleted, :create_time, "
    ":update_time, :delete_time)";
const char kPatientDirInsert[] =
    "INSERT INTO patient_dir (path, active, patient_id)  VALUES (:path, :active, :patient_id)";

// Fills only the calendar fields of a zeroed std::tm. tm_year counts from 1900 and tm_mon from
// zero, so MakeTm(1984, 2, 29, ...) stores 84 and 1. Weekday, yearday and DST flag stay zero, so
// times are compared through TmText, which prints only the fields set here.
std::tm MakeTm(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return tm;
}

// Undoes the 1900 and month offsets, so tm_year 84, tm_mon 1, tm_mday 29 prints as 1984-02-29
// 00:00:00. Any other field a database read may fill in has no effect on the text.
std::string TmText(const std::tm& tm) {
  char text[96];
  std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

// An empty optional prints as "(none)", so an empty time and a set one compare unequal and the
// failure message shows which side was empty.
std::string TmText(const boost::optional<std::tm>& tm) { return tm ? TmText(*tm) : "(none)"; }

// Every text field differs from the others, with names beyond Latin-1 and
// beyond the Basic Multilingual Plane.
Patient FullPatient() {
  Patient p;
  p.dicom_patient_id = L"PID-0001";
  // Set, so the conversion must bind a value here rather than the NULL that DefaultPatient's empty
  // optional gives.
  p.image_repo_id = 1;
  p.rivo = L"Vandle";
  p.ssn = L"1 84 12 75 123 456";
  p.last_name = L"Zo\u00eb \u5c71\u7530 \U0001F600";
  p.first_name = L"\u00c6r\u00f8sk\u00f8bing";
  p.middle_name = L"M";
  p.prefix_name = L"Dr";
  p.suffix_name = L"Jr";
  p.first_name_ideogram = L"\u592a\u90ce";
  p.last_name_ideogram = L"\u5c71\u7530";
  p.sex = L"F";
  // 1984 is a leap year, so February 29 is a valid date that the round trip must keep.
  p.birth_date = MakeTm(1984, 2, 29, 0, 0, 0);
  p.pregnancy_status = 2;
  p.address = L"12 rue de l'\u00c9glise";
  p.town = L"K\u00f8benhavn";
  p.postal_code = L"75001";
  p.cell_phone = L"+33 6 12 34 56 78";
  p.home_phone = L"01 23 45 67 89";
  p.work_phone = L"09 87 65 43 21";
  p.comments = std::wstring(4000, L'\u00e9');  // beyond any sized column
  p.email = L"zoe@example.org";
  p.photo = L"%ImageRepo%\\A.KXM\\0001\\PQPAT.JPG";
  // deleted and delete_time both differ from the defaults that DefaultRecords pins down, so a
  // conversion that dropped them would fail the comparison.
  p.deleted = 1;
  p.create_time = MakeTm(2024, 5, 6, 7, 8, 9);
  p.update_time = MakeTm(2024, 5, 6, 7, 8, 10);
  p.delete_time = MakeTm(2024, 12, 31, 23, 59, 59);
  return p;
}

// Every other field keeps the default that DefaultRecords checks: pregnancy_status 4, deleted 0,
// empty texts and empty optionals.
Patient DefaultPatient() {
  Patient p;
  p.create_time = MakeTm(2020, 1, 2, 3, 4, 5);
  p.update_time = MakeTm(2020, 1, 2, 3, 4, 6);
  return p;
}

// The two names go through WideToUtf8 so a mismatch prints readable UTF-8. comments is checked
// with EXPECT_TRUE so a failure does not print its 4000 characters.
void ExpectSamePatient(const Patient& a, const Patient& b) {
  EXPECT_EQ(a.id, b.id);
  EXPECT_EQ(a.dicom_patient_id, b.dicom_patient_id);
  EXPECT_EQ(a.image_repo_id, b.image_repo_id);
  EXPECT_EQ(a.rivo, b.rivo);
  EXPECT_EQ(a.ssn, b.ssn);
  EXPECT_EQ(base::WideToUtf8(a.last_name), base::WideToUtf8(b.last_name));
  EXPECT_EQ(base::WideToUtf8(a.first_name), base::WideToUtf8(b.first_name));
  EXPECT_EQ(a.middle_name, b.middle_name);
  EXPECT_EQ(a.prefix_name, b.prefix_name);
  EXPECT_EQ(a.suffix_name, b.suffix_name);
  EXPECT_EQ(a.first_name_ideogram, b.first_name_ideogram);
  EXPECT_EQ(a.last_name_ideogram, b.last_name_ideogram);
  EXPECT_EQ(a.sex, b.sex);
  EXPECT_EQ(TmText(a.birth_date), TmText(b.birth_date));
  EXPECT_EQ(a.pregnancy_status, b.pregnancy_status);
  EXPECT_EQ(a.address, b.address);
  EXPECT_EQ(a.town, b.town);
  EXPECT_EQ(a.postal_code, b.postal_code);
  EXPECT_EQ(a.cell_phone, b.cell_phone);
  EXPECT_EQ(a.home_phone, b.home_phone);
  EXPECT_EQ(a.work_phone, b.work_phone);
  EXPECT_TRUE(a.comments == b.comments);
  EXPECT_EQ(a.email, b.email);
  EXPECT_EQ(a.photo, b.photo);
  EXPECT_EQ(a.deleted, b.deleted);
  EXPECT_EQ(TmText(a.create_time), TmText(b.create_time));
  EXPECT_EQ(TmText(a.update_time), TmText(b.update_time));
  EXPECT_EQ(TmText(a.delete_time), TmText(b.delete_time));
}

std::vector<std::string> Placeholders(const std::string& statement) {
  std::vector<std::string> names;
  // A colon counts only when a letter or underscore follows it. Names come out in statement order
  // with duplicates kept, so kPatientDirInsert gives path, active, patient_id.
  const std::regex placeholder(":([A-Za-z_][A-Za-z0-9_]*)");
  for (std::sregex_iterator it(statement.begin(), statement.end(), placeholder), end; it != end;
       ++it) {
    names.push_back((*it)[1]);
  }
  return names;
}

// A record's values as soci builds them for a statement. soci frees what
// values::set() allocates only when a statement that used the values is
// cleaned up, so the values are handed to a statement (that binds none of
// them) kept for as long as they are read.
class RecordValues {
 public:
  // Members are built in declaration order: session_ opens first, values_ is filled by ToBase,
  // then owner_ prepares against session_ and takes values_ through soci::use.
  template <typename Record>
  explicit RecordValues(const Record& record)
      : values_(ToBase(record)), owner_((session_.prepare << "SELECT 1", soci::use(values_))) {}
  // owner_ is tied to this object's values_, so a copy would hold values that no statement owns.
  RecordValues(const RecordValues&) = delete;
  RecordValues& operator=(const RecordValues&) = delete;

  soci::values& get() { return values_; }
  // Lets a const or temporary RecordValues be passed straight to from_base, which takes const
  // soci::values&.
  operator const soci::values&() const { return values_; }

 private:
  template <typename Record>
  static soci::values ToBase(const Record& record) {
    soci::values values;
    soci::indicator indicator = soci::i_null;
    soci::type_conversion<Record>::to_base(record, values, indicator);
    EXPECT_EQ(indicator, soci::i_ok);
    return values;
  }

  // An in-memory SQLite session is needed only so that owner_ can be a prepared statement. "SELECT
  // 1" has no placeholders, so none of the values gets bound.
  soci::session session_{soci::sqlite3, ":memory:"};
  soci::values values_;
  // Declared last, so it is destroyed first. It releases what values::set() allocated before
  // values_ itself goes.
  soci::statement owner_;
};

// These defaults are what DefaultPatient relies on and what the NULL checks of
// EmptyOptionalsAreNullAndEmptyTextsAreNot expect on the server.
TEST(PatientConversionTest, DefaultRecords) {
  const Patient patient;
  EXPECT_EQ(patient.id, 0);
  EXPECT_EQ(patient.pregnancy_status, 4);
  EXPECT_EQ(patient.deleted, 0);
  EXPECT_FALSE(patient.image_repo_id);
  EXPECT_FALSE(patient.birth_date);
  EXPECT_FALSE(patient.delete_time);
  const PatientDir dir;
  EXPECT_EQ(dir.id, 0);
  EXPECT_EQ(dir.active, 1);
  EXPECT_EQ(dir.patient_id, 0);
}

// soci binds a record's values by the placeholders of the statement text; a
// placeholder without a value leaves a parameter unbound and fails the
// insert.
TEST(PatientConversionTest, EveryPlaceholderOfTheInsertsHasAValue) {
  const RecordValues patient_values(FullPatient());
  const soci::values& patient = patient_values;
  const std::vector<std::string> names = Placeholders(kPatientInsert);
  // The insert has 27 columns and 27 placeholders. A changed statement fails here before the
  // per-name checks run.
  ASSERT_EQ(names.size(), 27u);
  for (const std::string& name : names) {
    EXPECT_NO_THROW(patient.get_indicator(name)) << name;
  }
  // to_base also sets id, which no insert placeholder uses. The round trip below reads it back.
  EXPECT_NO_THROW(patient.get_indicator("id"));
  // The record's name for the column is no column of the table.
  EXPECT_THROW(patient.get_indicator("rivo"), soci::soci_error);

  const RecordValues dir_values(PatientDir{});
  const soci::values& dir = dir_values;
  for (const std::string& name : Placeholders(kPatientDirInsert)) {
    EXPECT_NO_THROW(dir.get_indicator(name)) << name;
  }
}

TEST(PatientConversionTest, ValuesConvertBackToAnEqualRecord) {
  for (const Patient& original : {FullPatient(), DefaultPatient()}) {
    const RecordValues record_values(original);
    const soci::values& values = record_values;
    // to_base marks an empty optional i_null and a set one i_ok. A text such as ssn is i_ok for
    // both records, even DefaultPatient's empty one.
    EXPECT_EQ(values.get_indicator("image_repo_id"),
              original.image_repo_id ? soci::i_ok : soci::i_null);
    EXPECT_EQ(values.get_indicator("birth_date"), original.birth_date ? soci::i_ok : soci::i_null);
    EXPECT_EQ(values.get_indicator("ssn"), soci::i_ok);
    Patient copy;
    copy.image_repo_id = 99;  // must come back empty for an empty original
    soci::type_conversion<Patient>::from_base(values, soci::i_ok, copy);
    ExpectSamePatient(copy, original);
  }

  PatientDir dir;
  dir.id = 3;
  dir.path = L"%ImageRepo%\\Zo\u00eb";
  dir.active = 0;
  dir.patient_id = 8;
  PatientDir copy;
  // The temporary RecordValues lives to the end of the full expression, so its values stay
  // allocated while from_base reads them.
  soci::type_conversion<PatientDir>::from_base(RecordValues(dir), soci::i_ok, copy);
  EXPECT_EQ(copy.id, 3);
  EXPECT_EQ(copy.path, dir.path);
  EXPECT_EQ(copy.active, 0);
  EXPECT_EQ(copy.patient_id, 8);
}

TEST(PatientConversionTest, ANullTextOrAMissingNameCannotBeRead) {
  RecordValues record_values(FullPatient());
  soci::values& values = record_values.get();
  // A NULL indicator on a text that from_base reads into a plain std::wstring makes soci throw
  // instead of reading an empty text.
  values.set("ssn", std::wstring(), soci::i_null);
  Patient patient;
  try {
    soci::type_conversion<Patient>::from_base(values, soci::i_ok, patient);
    FAIL() << "a NULL text was read";
  } catch (const soci::soci_error& e) {
    EXPECT_STREQ(e.what(), "Null value not allowed for this type");
  }

  // Values built from a PatientDir lack the patient's names, so from_base throws on the first name
  // it looks up.
  EXPECT_THROW(soci::type_conversion<Patient>::from_base(RecordValues(PatientDir{}), soci::i_ok, patient),
               soci::soci_error);
}

class PatientTableTest : public database_testing::SqlServerTest {
 protected:
  void SetUp() override {
    // The instance is created before the session opens against kServerName with the same
    // connection string the tests use.
    CreateTrustedInstance();
    session_.open(database::MakeOdbcConnectionParameters(
        database::BuildConnectionString(database_testing::kServerName, true)));
    // Later statements name tables without a database, so the session switches first.
    session_ << "USE QORA;";
    // The repository that image_repo_id refers to.
    // A one-shot statement runs as its expression ends, after temporaries
    // made in it are gone: what it binds must outlive the expression.
    const std::tm now = MakeTm(2024, 1, 1, 0, 0, 0);
    const std::wstring uid = L"0f8e6a52-53c1-4d3b-a3a0-5b2d9b0c1e77";
    const std::wstring path = L"\\\\server\\images";
    session_ << "INSERT INTO image_repo (uid, path, active, create_time, update_time)  "
                "VALUES (:uid, :path, 1, :create_time, :update_time)",
        soci::use(uid, "uid"), soci::use(path, "path"), soci::use(now, "create_time"),
        soci::use(now, "update_time");
  }

  // Inserts as the server patient writer does; returns the new id.
  int Insert(Patient& patient) {
    // OUTPUT INSERTED.id makes the insert return one row, which into(id) reads. The commit comes
    // only after the statement has run; if it throws, the uncommitted transaction rolls back when
    // destroyed. The function returns 0 when no id came back.
    boost::optional<int> id;
    soci::transaction transaction(session_);
    session_ << kPatientInsert, soci::use(patient), soci::into(id);
    EXPECT_TRUE(session_.got_data());
    transaction.commit();
    EXPECT_TRUE(id);
    return id.value_or(0);
  }

  Patient Read(int id) {
    Patient patient;
    // SELECT * returns every column, and from_base takes each field by its column name, so column
    // order does not matter.
    session_ << "SELECT * FROM patient WHERE id = :id", soci::use(id, "id"), soci::into(patient);
    EXPECT_TRUE(session_.got_data());
    return patient;
  }

  soci::session session_;
};

TEST_F(PatientTableTest, InsertsAndReadsBackAPatient) {
  Patient full = FullPatient();
  const int full_id = Insert(full);
  EXPECT_GT(full_id, 0);
  ExpectSamePatient(full, FullPatient());  // the insert leaves the record unchanged

  Patient expected = FullPatient();
  // FullPatient has id 0, and the server assigns the real one, so only the expected record takes
  // the new id.
  expected.id = full_id;
  ExpectSamePatient(Read(full_id), expected);
}

TEST_F(PatientTableTest, EmptyOptionalsAreNullAndEmptyTextsAreNot) {
  Patient patient = DefaultPatient();
  const int id = Insert(patient);

  // Starts at -1 so a query that set nothing cannot pass. The count is 1 only if every condition
  // holds: empty optionals stored as NULL, the empty ssn stored as '' rather than NULL, and the
  // defaults 4 and 0 stored as given.
  int nulls = -1;
  session_ << "SELECT COUNT(*) FROM patient WHERE id = :id AND image_repo_id IS NULL AND "
              "birth_date IS NULL AND delete_time IS NULL AND ssn IS NOT NULL AND ssn = '' "
              "AND pregnancy_status = 4 AND deleted = 0",
      soci::use(id, "id"), soci::into(nulls);
  EXPECT_EQ(nulls, 1);

  Patient expected = DefaultPatient();
  expected.id = id;
  ExpectSamePatient(Read(id), expected);
}

TEST_F(PatientTableTest, InsertsAPatientDir) {
  Patient patient = DefaultPatient();
  const int patient_id = Insert(patient);

  PatientDir dir;
  dir.path = L"%ImageRepo%\\A.KXM\\Zo\u00eb \u5c71\u7530";
  dir.patient_id = patient_id;
  // dir.active keeps its default of 1, and dir.id stays 0. The read checks that the server took
  // the first and assigned a new id.
  session_ << kPatientDirInsert, soci::use(dir);

  PatientDir read;
  session_ << "SELECT id, path, active, patient_id FROM patient_dir WHERE patient_id = :patient_id",
      soci::use(patient_id, "patient_id"), soci::into(read);
  ASSERT_TRUE(session_.got_data());
  EXPECT_GT(read.id, 0);
  // Compared as UTF-8 so a mismatch in the Latin-1 and CJK characters prints readably.
  EXPECT_EQ(base::WideToUtf8(read.path), base::WideToUtf8(dir.path));
  EXPECT_EQ(read.active, 1);
  EXPECT_EQ(read.patient_id, patient_id);
}

}  // namespace
