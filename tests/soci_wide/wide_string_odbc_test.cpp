// Wide strings through soci's ODBC backend against real drivers: every value
// goes out as a parameter and comes back as a column, one at a time and in
// bulk, and must come back unchanged.

#include <gtest/gtest.h>
#include <soci/boost-optional.h>
#include <soci/odbc/soci-odbc.h>
#include <soci/soci.h>

#include <boost/optional.hpp>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sqlserver/instance_create.h"
#include "support/machine_dir.h"
#include "wide_string_odbc_test.h"

namespace {

using soci_wide_testing::OdbcTarget;
using soci_wide_testing::WideStringOdbcTest;

// The machine folder of the project's SQL Server stand-in, shared by every
// test of the program.
std::unique_ptr<testing_support::MachineDir>& StandInSlot() {
  static std::unique_ptr<testing_support::MachineDir> machine;
  return machine;
}

// Removes the machine folder once every test has run and closed its session,
// before the program exits.
class StandInEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { StandInSlot().reset(); }
};

[[maybe_unused]] const ::testing::Environment* const kStandInEnvironment =
    ::testing::AddGlobalTestEnvironment(new StandInEnvironment);

// The project's SQL Server stand-in, made on first use.
std::string SqlServerStandIn() {
  std::unique_ptr<testing_support::MachineDir>& machine = StandInSlot();
  if (!machine) {
    machine = std::make_unique<testing_support::MachineDir>();
    std::string error;
    if (!platform::sqlserver::CreateInstance("VAVIVIRAZO", {}, nullptr, &error)) {
      ADD_FAILURE() << "cannot create the SQL Server stand-in: " << error;
    }
  }
  // The Linux build names the driver by its file, so that the tests that
  // bring their own odbcinst.ini (PostgreSQL's) need not register it; under
  // Wine the host's unixODBC finds it by the name the Linux build registered.
  return std::string("Driver={") + SQLSERVER_ODBC_DRIVER + "};Server=localhost\\VAVIVIRAZO;Trusted_Connection=Yes;";
}

// Tables made here live in the session's own scratch database.
const OdbcTarget kSqlServerStandIn = {"SqlServerStandIn", SqlServerStandIn, "nvarchar(4000)",
                                      "[nvarchar(max)]", true, true};

std::wstring Repeat(const std::wstring& piece, size_t characters) {
  std::wstring out;
  while (out.size() < characters) out += piece;
  out.resize(characters);
  return out;
}

struct WideValue {
  const char* label;
  boost::optional<std::wstring> sent;      // none: SQL NULL
  boost::optional<std::wstring> expected;  // what comes back
};

std::vector<WideValue> Values() {
  const std::wstring long_text = Repeat(L"aé患", 4000);
  const std::wstring emoji = L"smile \U0001F600!";
  return {
      {"empty", std::wstring(), std::wstring()},
      {"ASCII", std::wstring(L"Patient 42"), std::wstring(L"Patient 42")},
      {"Latin", std::wstring(L"Zoë"), std::wstring(L"Zoë")},
      {"CJK", std::wstring(L"山田太郎"), std::wstring(L"山田太郎")},
      {"surrogate pair", emoji, emoji},
      {"trailing blanks", std::wstring(L"pad   "), std::wstring(L"pad   ")},
      {"4,000 characters", long_text, long_text},
      // UTF-16 has no way to carry a lone surrogate.
      {"lone surrogate", std::wstring(L"a\xD800z"), std::wstring(L"a\xFFFDz")},
      {"NULL", boost::none, boost::none},
  };
}

// An optional as gtest can print it: (present, value).
std::pair<bool, std::wstring> Held(const boost::optional<std::wstring>& value) {
  return {value.has_value(), value.value_or(L"")};
}

TEST_P(WideStringOdbcTest, ScalarParameterAndColumn) {
  const std::vector<WideValue> values = Values();
  for (const auto& kind : ColumnKinds()) {
    SCOPED_TRACE(kind.second);
    const std::string table = CreateTable("scalar_" + kind.first, kind.second);
    for (int id = 0; id < static_cast<int>(values.size()); ++id) {
      if (values[id].sent) {
        const std::wstring& v = *values[id].sent;
        sql_ << "insert into " + table + " (id, v) values (:id, :v)", soci::use(id, "id"),
            soci::use(v, "v");
      } else {
        const boost::optional<std::wstring> none;
        sql_ << "insert into " + table + " (id, v) values (:id, :v)", soci::use(id, "id"),
            soci::use(none, "v");
      }
    }

    for (int id = 0; id < static_cast<int>(values.size()); ++id) {
      SCOPED_TRACE(values[id].label);
      const std::string select = "select v from " + table + " where id = :id";

      boost::optional<std::wstring> read;
      sql_ << select, soci::use(id, "id"), soci::into(read);
      EXPECT_EQ(Held(values[id].expected), Held(read));

      // A NULL leaves a plain string as it was and says so.
      std::wstring plain = L"previous";
      soci::indicator ind = soci::i_ok;
      sql_ << select, soci::use(id, "id"), soci::into(plain, ind);
      EXPECT_EQ(values[id].expected ? soci::i_ok : soci::i_null, ind);
      EXPECT_EQ(values[id].expected.value_or(L"previous"), plain);
    }
  }
}

TEST_P(WideStringOdbcTest, BulkParameterAndColumn) {
  const std::vector<WideValue> values = Values();
  std::vector<int> ids;
  std::vector<std::wstring> sent;
  std::vector<soci::indicator> sent_ind;
  for (size_t i = 0; i < values.size(); ++i) {
    ids.push_back(static_cast<int>(i));
    sent.push_back(values[i].sent.value_or(L""));
    sent_ind.push_back(values[i].sent ? soci::i_ok : soci::i_null);
  }

  for (const auto& kind : ColumnKinds()) {
    SCOPED_TRACE(kind.second);
    const std::string table = CreateTable("bulk_" + kind.first, kind.second);
    sql_ << "insert into " + table + " (id, v) values (:id, :v)", soci::use(ids, "id"),
        soci::use(sent, sent_ind, "v");

    // Fewer rows per fetch than the table holds: later fetches reuse the
    // buffers bound for the first.
    std::vector<std::wstring> batch(4);
    std::vector<soci::indicator> batch_ind(4);
    soci::statement st =
        (sql_.prepare << "select v from " + table + " order by id", soci::into(batch, batch_ind));
    st.execute();
    size_t row = 0;
    while (st.fetch()) {
      for (size_t i = 0; i < batch.size(); ++i, ++row) {
        ASSERT_LT(row, values.size());
        SCOPED_TRACE(values[row].label);
        boost::optional<std::wstring> read;
        if (batch_ind[i] == soci::i_ok) read = batch[i];
        EXPECT_EQ(Held(values[row].expected), Held(read));
      }
    }
    EXPECT_EQ(values.size(), row);
  }
}

struct PatientName {
  int id = 0;
  std::wstring name;
  boost::optional<std::wstring> alias;
};

}  // namespace

namespace soci {

template <>
struct type_conversion<PatientName> {
  typedef values base_type;
  static void from_base(const values& v, indicator, PatientName& p) {
    p.id = v.get<int>("id");
    p.name = v.get<std::wstring>("name");
    p.alias = v.get<boost::optional<std::wstring>>("alias");
  }
  static void to_base(const PatientName& p, values& v, indicator& ind) {
    v.set("id", p.id);
    v.set("name", p.name);
    v.set("alias", p.alias);
    ind = i_ok;
  }
};

}  // namespace soci

namespace {

// Records read wide values through dynamic rows, which soci describes from
// the driver's column types, and write them by name through soci::values.
TEST_P(WideStringOdbcTest, DynamicRowsAndRecords) {
  if (!GetParam().describes_wide) GTEST_SKIP() << "the driver describes no column as wide to soci";
  const std::vector<WideValue> values = Values();
  const std::string values_table = CreateTable("row", GetParam().unbounded_type);
  for (int id = 0; id < static_cast<int>(values.size()); ++id) {
    sql_ << "insert into " + values_table + " (id, v) values (:id, :v)", soci::use(id, "id"),
        soci::use(values[id].sent, "v");
  }
  for (int id = 0; id < static_cast<int>(values.size()); ++id) {
    SCOPED_TRACE(values[id].label);
    soci::row row;
    sql_ << "select v from " + values_table + " where id = :id", soci::use(id, "id"),
        soci::into(row);
    ASSERT_EQ(soci::dt_wstring, row.get_properties(0).get_data_type());
    EXPECT_EQ(Held(values[id].expected), Held(row.get<boost::optional<std::wstring>>(0)));
  }

  const std::string table = "wide_record";
  sql_ << "drop table if exists " + table;
  sql_ << "create table " + table + " (id integer, name " + GetParam().sized_type + ", alias " +
              GetParam().unbounded_type + ")";
  const std::vector<PatientName> written = {{1, L"Zoë \U0001F600", std::wstring(L"山田")},
                                            {2, L"", boost::none}};
  for (const PatientName& p : written) {
    sql_ << "insert into " + table + " (id, name, alias) values (:id, :name, :alias)", soci::use(p);
  }
  for (const PatientName& p : written) {
    SCOPED_TRACE(p.id);
    PatientName read;
    sql_ << "select id, name, alias from " + table + " where id = :id", soci::use(p.id, "id"),
        soci::into(read);
    EXPECT_EQ(p.id, read.id);
    EXPECT_EQ(p.name, read.name);
    EXPECT_EQ(Held(p.alias), Held(read.alias));
  }
  // A NULL read as a plain wide field is refused, not turned into "".
  PatientName broken;
  EXPECT_THROW((sql_ << "select id, alias as name, alias from " + table + " where id = 2",
                soci::into(broken)),
               soci::soci_error);
}

// Where the described size bounds nothing, values longer than it (or than
// anything, for size 0) come back whole, one at a time and in bulk.
TEST_P(WideStringOdbcTest, UnboundedColumnValuesComeBackWhole) {
  const std::string table = CreateTable("unbounded", GetParam().unbounded_type);
  const std::wstring big = Repeat(L"Zoë \U0001F600 山田 ", 10000);
  const std::vector<std::wstring> rows = {big, L"short", big + L"!"};
  for (int id = 0; id < static_cast<int>(rows.size()); ++id) {
    sql_ << "insert into " + table + " (id, v) values (:id, :v)", soci::use(id, "id"),
        soci::use(rows[id], "v");
  }

  std::wstring one;
  sql_ << "select v from " + table + " where id = 0", soci::into(one);
  EXPECT_EQ(big.size(), one.size());
  EXPECT_TRUE(big == one);

  std::vector<std::wstring> all(10);
  sql_ << "select v from " + table + " order by id", soci::into(all);
  ASSERT_EQ(rows.size(), all.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].size(), all[i].size()) << i;
    EXPECT_TRUE(rows[i] == all[i]) << i;
  }
}

// A value ends where the driver's length says, not at its first U+0000, on
// the way in and out, one at a time and in bulk.
TEST_P(WideStringOdbcTest, EmbeddedNulsSurvive) {
  if (!GetParam().holds_nul) GTEST_SKIP() << "the database's text cannot hold U+0000";
  using namespace std::string_literals;
  const std::vector<std::wstring> values = {L"a\0b"s, L"\0"s, L"\0\0lead"s, L"trail\0"s,
                                            L"山\0\U0001F600\0 "s};
  const int count = static_cast<int>(values.size());
  for (const auto& kind : ColumnKinds()) {
    SCOPED_TRACE(kind.second);
    const std::string table = CreateTable("nul_" + kind.first, kind.second);
    const std::string insert = "insert into " + table + " (id, v) values (:id, :v)";
    // Rows 0..count-1 go in one at a time, count..2*count-1 in bulk.
    for (int id = 0; id < count; ++id) {
      sql_ << insert, soci::use(id, "id"), soci::use(values[id], "v");
    }
    std::vector<int> ids;
    for (int id = count; id < 2 * count; ++id) ids.push_back(id);
    sql_ << insert, soci::use(ids, "id"), soci::use(values, "v");

    for (int id = 0; id < 2 * count; ++id) {
      std::wstring one;
      sql_ << "select v from " + table + " where id = :id", soci::use(id, "id"), soci::into(one);
      EXPECT_TRUE(values[id % count] == one) << "row " << id << " read alone, " << one.size()
                                             << " characters";
    }
    std::vector<std::wstring> all(2 * count + 1);
    sql_ << "select v from " + table + " order by id", soci::into(all);
    ASSERT_EQ(values.size() * 2, all.size());
    for (int id = 0; id < 2 * count; ++id) {
      EXPECT_TRUE(values[id % count] == all[id]) << "row " << id << " read in bulk, "
                                                 << all[id].size() << " characters";
    }
  }
}

// A value longer than the largest buffer the backend gives a value (100 MiB
// of UTF-16) would come back cut: reading it raises an error instead, alone
// and in bulk.
TEST_P(WideStringOdbcTest, ValueOverTheBufferCapIsRefused) {
  const std::string table = CreateTable("over_cap", GetParam().unbounded_type);
  const size_t cap_units = 100u * 1024 * 1024 / 2;
  {
    // Narrow ASCII keeps the client's copy small; it is the same text.
    const std::string big(cap_units + 1, 'x');
    sql_ << "insert into " + table + " (id, v) values (1, :v)", soci::use(big, "v");
  }
  sql_ << "insert into " + table + " (id, v) values (0, 'short')";

  // The bulk read reaches the long value after one that fits.
  std::wstring one;
  std::vector<std::wstring> all(4);
  const std::vector<std::function<void()>> reads = {
      [&] { sql_ << "select v from " + table + " where id = 1", soci::into(one); },
      [&] { sql_ << "select v from " + table + " order by id", soci::into(all); },
  };
  for (size_t i = 0; i < reads.size(); ++i) {
    SCOPED_TRACE(i == 0 ? "alone" : "in bulk");
    try {
      reads[i]();
      ADD_FAILURE() << "read without an error";
    } catch (const soci::soci_error& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("Buffer size overflow")) << e.what();
    }
  }

  // The value that fits still reads, on the same session.
  sql_ << "select v from " + table + " where id = 0", soci::into(one);
  EXPECT_EQ(L"short", one);
}

INSTANTIATE_TEST_SUITE_P(Drivers, WideStringOdbcTest, ::testing::Values(kSqlServerStandIn),
                         soci_wide_testing::TargetName);

}  // namespace
