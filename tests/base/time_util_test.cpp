#include "base/time_util.h"

#include <time.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <limits>
#include <optional>
#include <stdexcept>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

using testing_support::ScopedEnv;

// timegm, which not every C library has: the seconds since 1970 of a valid
// broken-down UTC time, whose weekday and day of the year it sets.
int64_t UtcSeconds(std::tm* t) {
  namespace pt = boost::posix_time;
  const boost::gregorian::date day(t->tm_year + 1900, t->tm_mon + 1, t->tm_mday);
  t->tm_wday = day.day_of_week().as_number();
  t->tm_yday = day.day_of_year() - 1;
  const pt::ptime at(day, pt::time_duration(t->tm_hour, t->tm_min, t->tm_sec));
  return (at - pt::ptime(boost::gregorian::date(1970, 1, 1))).total_seconds();
}

// Sets the local time zone for the life of the object; the C library caches
// the zone, so it is re-read on both ends.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& zone) : env_(std::in_place, "TZ", zone) { tzset(); }
  ~ScopedTimeZone() {
    env_.reset();
    tzset();
  }

 private:
  std::optional<ScopedEnv> env_;
};

std::tm Sentinel() {
  std::tm tm{};
  tm.tm_year = 77;
  return tm;
}

std::tm MakeTm(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return tm;
}

struct ParseCase {
  const char* text;
  bool ok;
  int year, month, day, hour, minute, second;
  const char* error;
};

void ExpectParsed(const ParseCase& c, bool ok, const std::tm& out, const std::string& error) {
  ASSERT_EQ(ok, c.ok);
  if (!c.ok) {
    EXPECT_EQ(out.tm_year, 77) << "out changed on failure";
    if (c.error) {
      EXPECT_EQ(error, c.error);
    }
    return;
  }
  EXPECT_EQ(out.tm_year, c.year - 1900);
  EXPECT_EQ(out.tm_mon, c.month - 1);
  EXPECT_EQ(out.tm_mday, c.day);
  EXPECT_EQ(out.tm_hour, c.hour);
  EXPECT_EQ(out.tm_min, c.minute);
  EXPECT_EQ(out.tm_sec, c.second);
  EXPECT_EQ(out.tm_isdst, -1);
  std::tm normalized = out;
  UtcSeconds(&normalized);
  EXPECT_EQ(out.tm_wday, normalized.tm_wday);
  EXPECT_EQ(out.tm_yday, normalized.tm_yday);
}

TEST(TimeUtilTest, ParseDate) {
  const ParseCase cases[] = {
      {"2020-02-29", true, 2020, 2, 29, 0, 0, 0, nullptr},
      {"2019-Jul-4", true, 2019, 7, 4, 0, 0, 0, nullptr},
      {"2019/7/4", true, 2019, 7, 4, 0, 0, 0, nullptr},
      {"1400.01.01", true, 1400, 1, 1, 0, 0, 0, nullptr},
      {"9999 12 31", true, 9999, 12, 31, 0, 0, 0, nullptr},
      {"2019-02-29", false, 0, 0, 0, 0, 0, 0, "Day of month is not valid for year"},
      {"1399-12-31", false, 0, 0, 0, 0, 0, 0, "Year is out of valid range: 1400..9999"},
      {"2019-13-01", false, 0, 0, 0, 0, 0, 0, "Month number is out of range 1..12"},
      {"", false, 0, 0, 0, 0, 0, 0, nullptr},
      {"20190704", false, 0, 0, 0, 0, 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::tm out = Sentinel();
    std::string error;
    bool ok = base::ParseDate(c.text, out, &error);
    ExpectParsed(c, ok, out, error);
  }
  std::tm out = Sentinel();
  EXPECT_FALSE(base::ParseDate("2019-02-29", out, nullptr));
}

TEST(TimeUtilTest, ParseDateTime) {
  const ParseCase cases[] = {
      {"2020-01-02 03:04:05", true, 2020, 1, 2, 3, 4, 5, nullptr},
      {"2019-Dec-31 23:59:59.75", true, 2019, 12, 31, 23, 59, 59, nullptr},
      {"2020-01-02T03:04:05", false, 0, 0, 0, 0, 0, 0, nullptr},
      {"2020-01-02", false, 0, 0, 0, 0, 0, 0, nullptr},
      {"2019-02-29 00:00:00", false, 0, 0, 0, 0, 0, 0, "Day of month is not valid for year"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::tm out = Sentinel();
    std::string error;
    bool ok = base::ParseDateTime(c.text, out, &error);
    ExpectParsed(c, ok, out, error);
    if (!c.ok) {
      EXPECT_NE(error, "");
    }
  }
}

TEST(TimeUtilTest, ParseUndelimitedDateTakesExactlyEightDigits) {
  const ParseCase cases[] = {
      {"20200102", true, 2020, 1, 2, 0, 0, 0, nullptr},
      {"20200229", true, 2020, 2, 29, 0, 0, 0, nullptr},
      {"20190229", false, 0, 0, 0, 0, 0, 0, nullptr},
      {"13991231", false, 0, 0, 0, 0, 0, 0, nullptr},
      {"2020-01-02", false, 0, 0, 0, 0, 0, 0, nullptr},
      {"2020+1+2", false, 0, 0, 0, 0, 0, 0, nullptr},
      {"+2020102", false, 0, 0, 0, 0, 0, 0, nullptr},
      {"2020 102", false, 0, 0, 0, 0, 0, 0, nullptr},
      {"20200102x", false, 0, 0, 0, 0, 0, 0, nullptr},
      {"202001020", false, 0, 0, 0, 0, 0, 0, nullptr},
      {"2020010", false, 0, 0, 0, 0, 0, 0, nullptr},
      {"", false, 0, 0, 0, 0, 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::tm out = Sentinel();
    bool ok = base::ParseUndelimitedDate(c.text, out);
    ExpectParsed(c, ok, out, "");
  }
}

TEST(TimeUtilTest, DateToString) {
  constexpr int kWrap = 65536;  // would wrap into range as an unsigned 16-bit field
  struct Case {
    int year, mon, mday;  // as std::tm holds them
    const char* expected;
    const char* error;
  } cases[] = {
      {119, 0, 5, "2019-01-05", nullptr},
      {120, 1, 29, "2020-02-29", nullptr},
      {-500, 0, 1, "1400-01-01", nullptr},
      {8099, 11, 31, "9999-12-31", nullptr},
      {119, 12, 5, nullptr, "Month number is out of range 1..12"},
      {119, -1, 5, nullptr, "Month number is out of range 1..12"},
      {119, 1, 29, nullptr, "Day of month is not valid for year"},
      {119, 0, 0, nullptr, "Day of month value is out of range 1..31"},
      {119, 12, 32, nullptr, "Day of month value is out of range 1..31"},
      {-501, 12, 5, nullptr, "Month number is out of range 1..12"},
      {-501, 0, 5, nullptr, "Year is out of valid range: 1400..9999"},
      {8100, 0, 5, nullptr, "Year is out of valid range: 1400..9999"},
      {kWrap + 119, 0, 5, nullptr, "Year is out of valid range: 1400..9999"},
      {119 - kWrap, 0, 5, nullptr, "Year is out of valid range: 1400..9999"},
      {std::numeric_limits<int>::max(), 0, 5, nullptr, "Year is out of valid range: 1400..9999"},
      {119, kWrap, 5, nullptr, "Month number is out of range 1..12"},
      {119, 0, kWrap + 5, nullptr, "Day of month value is out of range 1..31"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "/" << c.mon << "/" << c.mday);
    std::tm value{};
    value.tm_year = c.year;
    value.tm_mon = c.mon;
    value.tm_mday = c.mday;
    value.tm_hour = 99;  // time fields are not looked at
    std::string out = "unchanged";
    std::string error;
    bool ok = base::DateToString(value, out, &error);
    if (c.expected) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(out, c.expected);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(out, "unchanged");
      EXPECT_EQ(error, c.error);
    }
  }
}

TEST(TimeUtilTest, TmToString) {
  std::string out;
  std::string error;
  ASSERT_TRUE(base::TmToString(MakeTm(2019, 1, 5, 3, 4, 5), out, &error));
  EXPECT_EQ(out, "2019-01-05 03:04:05");
  ASSERT_TRUE(base::TmToString(MakeTm(1899, 12, 31, 23, 59, 59), out, nullptr));
  EXPECT_EQ(out, "1899-12-31 23:59:59");
}

TEST(TimeUtilTest, IsoStringsAreInLocalTime) {
  struct Case {
    const char* zone;
    int64_t seconds;
    const char* basic;
    const char* extended;
  } cases[] = {
      {"UTC", 0, "19700101T000000", "1970-01-01T00:00:00"},
      {"UTC", 1582934400 + 3723, "20200229T010203", "2020-02-29T01:02:03"},
      {"JST-9", 0, "19700101T090000", "1970-01-01T09:00:00"},
      {"EST+5", 0 + 3600, "19691231T200000", "1969-12-31T20:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    ScopedTimeZone zone(c.zone);
    EXPECT_EQ(base::TimeToIsoString(c.seconds), c.basic);
    EXPECT_EQ(base::TimeToIsoExtendedString(c.seconds), c.extended);
  }
  ScopedTimeZone zone("UTC");
  EXPECT_THROW(base::TimeToIsoString(-1), std::out_of_range);
}

TEST(TimeUtilTest, ClockReadsTheSystemTime) {
  ScopedTimeZone zone("JST-9");
  // The bounds come from the same clock as the code reads: time() may read
  // the kernel's coarse clock, up to a tick behind, so a second can turn
  // over between the two clocks and put `now` past `after`.
  auto seconds = [] {
    return static_cast<int64_t>(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
  };
  int64_t before = seconds();
  int64_t now = base::NowSeconds();
  std::tm local = base::NowLocalTm();
  int64_t after = seconds();

  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
  EXPECT_EQ(local.tm_isdst, -1);
  int64_t local_as_utc = UtcSeconds(&local) - 9 * 3600;
  EXPECT_GE(local_as_utc, before);
  EXPECT_LE(local_as_utc, after);
}

TEST(TimeUtilTest, IsTimeoutOnlyPastTheLimit) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    int64_t start_offset;  // from now; ignored when `start` is set
    std::optional<int64_t> start;
    uint32_t limit;
    bool expected;
  } cases[] = {
      {-5, {}, 5, false},
      {-6, {}, 5, true},
      {0, {}, 0, false},
      {-1, {}, 0, true},
      {100, {}, 0, false},
      {0, kMin, std::numeric_limits<uint32_t>::max(), true},
      {0, kMax, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start_offset << " " << c.limit);
    // Repeated when the clock turned a second during the call.
    for (;;) {
      int64_t now = base::NowSeconds();
      bool timed_out = base::IsTimeout(c.start.value_or(now + c.start_offset), c.limit);
      if (base::NowSeconds() != now) continue;
      EXPECT_EQ(timed_out, c.expected);
      break;
    }
  }
}

TEST(TimeUtilTest, DaysBetweenTruncatesTowardZero) {
  ScopedTimeZone zone("UTC");
  struct Case {
    std::tm from, to;
    int expected;
  } cases[] = {
      {MakeTm(2020, 1, 1, 0), MakeTm(2020, 1, 2, 12), 1},
      {MakeTm(2020, 1, 2, 12), MakeTm(2020, 1, 1, 0), -1},
      {MakeTm(2020, 1, 1, 12), MakeTm(2020, 1, 2, 11, 59, 59), 0},
      {MakeTm(2020, 2, 1), MakeTm(2020, 3, 1), 29},
      {MakeTm(2019, 2, 1), MakeTm(2019, 3, 1), 28},
      {MakeTm(2020, 1, 31), MakeTm(2020, 1, 31), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::DaysBetween(c.from, c.to), c.expected)
        << c.from.tm_mon + 1 << "/" << c.from.tm_mday << " to " << c.to.tm_mon + 1 << "/"
        << c.to.tm_mday;
  }
}

}  // namespace
