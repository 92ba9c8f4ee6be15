/*
 * Checks the number, size and date texts against fixed strings and, for dates, against the answers
 * of the C library. The formatter tests build a CProject that carries the format codes under test
 * and pass it along with a value. Date results also depend on TZ, which belongs to the whole
 * process, so a ScopedTimeZone has to be in place before the first call and tests sharing a
 * process must not run on parallel threads. Where fixed strings would be too many, localtime_r
 * supplies the expected value.
 */
#include "listing/format.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "project/project.h"

namespace tavolin {
namespace {

// Sets TZ for one test and puts the previous value back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // Copied into a string before setenv, because the pointer from getenv may stop being valid
    // once the variable changes.
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", zone, 1);
    // localtime_r is not required to look at TZ again by itself; tzset makes the new zone count at
    // once.
    tzset();
  }
  ~ScopedTimeZone() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  // A copy would put the old value back a second time, possibly while another zone is in use.
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  // Holds no value when TZ was not set, so the destructor knows to remove the variable rather than
  // set it.
  std::optional<std::string> saved_;
};

CProject ProjectWith(std::string sizets, std::string sizeunit = "KB", std::string date = "1") {
  CProject project;
  project.MISC_SIZETS = std::move(sizets);
  project.MISC_SIZEUNIT = std::move(sizeunit);
  project.MISC_DATEFORMAT = std::move(date);
  return project;
}

TEST(FormatThousands, GroupsByThreeWithEachSeparator) {
  struct Case {
    uint64_t value;
    const char* sizets;
    const char* text;
  };
  const Case cases[] = {
      {0, "", "0"},
      {999, "", "999"},
      {1000, "", "1.000"},
      {1000, "C", "1,000"},
      {1000, "I", "1 000"},
      {1000, "c", "1.000"},  // codes are case-sensitive
      {1234567, "", "1.234.567"},
      {UINT64_MAX, "C", "18,446,744,073,709,551,615"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatThousands(c.value, ProjectWith(c.sizets)), c.text)
        << c.value << " " << c.sizets;
  }
}

TEST(FormatSize, WorkedValues) {
  struct Case {
    uint64_t bytes;
    const char* automatic;
    const char* kilobytes;
    const char* total;
  };
  // Decimals are cut, not rounded: 2047 / 1024 is 1.999 and reads 1,99, and 5000000 / 1048576 is
  // 4.768 and reads 4,76. The KB unit drops the fraction altogether, so 4882.8 becomes 4.882,
  // where the point groups thousands, and 999 bytes become 0 KB.
  const Case cases[] = {
      {999, "999 B", "0 KB", "999 Bytes"},
      {1024, "1 KB", "1 KB", "1 KB (1.024 Bytes)"},
      {1536, "1,50 KB", "1 KB", "1,50 KB (1.536 Bytes)"},
      {2047, "1,99 KB", "1 KB", "1,99 KB (2.047 Bytes)"},
      {1048575, "1.023,99 KB", "1.023 KB", "1.023,99 KB (1.048.575 Bytes)"},
      {5000000, "4,76 MB", "4.882 KB", "4,76 MB (5.000.000 Bytes)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatSize(c.bytes, ProjectWith("", "A")), c.automatic) << c.bytes;
    EXPECT_EQ(FormatSize(c.bytes, ProjectWith("", "KB")), c.kilobytes) << c.bytes;
    // The total ignores the size unit.
    EXPECT_EQ(FormatTotalSize(c.bytes, ProjectWith("", "B")), c.total) << c.bytes;
  }
}

TEST(FormatSize, UnitsSeparatorsAndLimits) {
  struct Case {
    uint64_t bytes;
    const char* sizets;
    const char* sizeunit;
    const char* text;
  };
  const Case cases[] = {
      {1048575, "C", "A", "1,023.99 KB"},
      {1048575, "I", "A", "1 023.99 KB"},
      {1048576, "", "A", "1 MB"},
      {1023, "", "A", "1.023 B"},
      {(uint64_t{1} << 30) + (uint64_t{1} << 29), "", "A", "1,50 GB"},
      {uint64_t{5} << 40, "", "A", "5 TB"},
      {uint64_t{1} << 50, "", "A", "1 PB"},
      // Beyond petabytes the unit stays PB; the decimals must not overflow.
      {UINT64_MAX, "", "A", "16.383,99 PB"},
      {1234567, "C", "B", "1,234,567 B"},
      {0, "", "B", "0 B"},
      {5000000, "", "MB", "4.882 KB"},  // unknown unit behaves like KB
      {5000000, "", "a", "4.882 KB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatSize(c.bytes, ProjectWith(c.sizets, c.sizeunit)), c.text)
        << c.bytes << " " << c.sizets << " " << c.sizeunit;
  }
  EXPECT_EQ(FormatTotalSize(1048575, ProjectWith("C", "KB")), "1,023.99 KB (1,048,575 Bytes)");
  // Below 1024 the byte count is the whole text, with no second figure in brackets.
  EXPECT_EQ(FormatTotalSize(1023, ProjectWith("", "A")), "1.023 Bytes");
}

constexpr int64_t kJune15 = 1686825045;  // 2023-06-15 10:30:45 UTC

TEST(FormatDate, EveryCodeInCentralEurope) {
  // In a POSIX zone string the sign counts westwards, so CET-1 is one hour ahead of UTC. The rules
  // after it switch to summer time on the last Sunday of March and back on the last Sunday of
  // October, which puts June at 12:30 for 10:30 UTC.
  ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  struct Case {
    const char* code;
    const char* text;
  };
  const Case cases[] = {
      {"1", "06/15/2023 12:30"},
      {"2", "15.06.2023 12:30"},
      {"3", "06/15/2023"},
      {"4", "15.06.2023"},
      {"5", "06/15/2023 12:30:45"},
      {"6", "15.06.2023 12:30:45"},
      // UTC with the standard offset, although June is summer time.
      {"7", "06/15/2023 10:30 UTC+0100"},
      {"8", "15.06.2023 10:30 UTC+0100"},
      {"9", "06/15/2023 10:30:45 UTC+0100"},
      {"10", "15.06.2023 10:30:45 UTC+0100"},
      {"", "06/15/2023 12:30"},
      {"11", "06/15/2023 12:30"},
      {"07", "06/15/2023 12:30"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDate(kJune15, ProjectWith("", "KB", c.code)), c.text) << c.code;
  }
}

TEST(FormatDate, StandardOffsetSignAndMinutes) {
  struct Case {
    const char* zone;
    const char* text;
  };
  const Case cases[] = {
      {"EST5EDT,M3.2.0,M11.1.0", "06/15/2023 10:30 UTC-0500"},
      {"IST-5:30", "06/15/2023 10:30 UTC+0530"},
      {"UTC0", "06/15/2023 10:30 UTC+0000"},
  };
  for (const Case& c : cases) {
    // Declared inside the loop, so each zone is undone before the next one is set.
    ScopedTimeZone zone(c.zone);
    EXPECT_EQ(FormatDate(kJune15, ProjectWith("", "KB", "7")), c.text) << c.zone;
  }
}

// Formats with strftime as the expected value. A time that does not fit struct tm gives an empty
// string, the same answer FormatDate is expected to give.
std::string Reference(int64_t time, const char* pattern, bool utc) {
  const time_t value = static_cast<time_t>(time);
  struct tm parts {};
  if ((utc ? gmtime_r(&value, &parts) : localtime_r(&value, &parts)) == nullptr) return {};
  char buffer[128];
  const size_t length = strftime(buffer, sizeof buffer, pattern, &parts);
  return std::string(buffer, length);
}

// The cached offsets must agree with the C library second by second around
// daylight-saving changes, in zones with whole-hour and half-hour changes, and
// for times visited out of order.
TEST(FormatDate, AgreesWithLibraryAcrossDaylightSavingChanges) {
  const char* zones[] = {"CET-1CEST,M3.5.0,M10.5.0/3", "Europe/Berlin", "America/New_York",
                         "Australia/Lord_Howe", "Europe/Dublin"};
  const int64_t changes[] = {
      1679792400,  // 2023-03-26 01:00 UTC, Europe springs forward
      1698541200,  // 2023-10-29 01:00 UTC, Europe falls back
      1678604400,  // 2023-03-12 07:00 UTC, New York
      1680359400,  // 2023-04-01 14:30 UTC, Lord Howe
      -1,          // just before 1970
  };
  const CProject seconds = ProjectWith("", "KB", "6");
  for (const char* name : zones) {
    ScopedTimeZone zone(name);
    // Seeded once per zone and not per round: failures repeat from run to run, yet the second
    // round draws 400 new times and meets the changes again after scattered ones.
    uint64_t state = 12345;
    for (int round = 0; round < 2; ++round) {
      for (const int64_t change : changes) {
        for (int64_t delta = -3; delta <= 3; ++delta) {
          const int64_t time = change + delta;
          EXPECT_EQ(FormatDate(time, seconds), Reference(time, "%d.%m.%Y %H:%M:%S", false))
              << name << " " << time;
        }
      }
      // Scattered times from 1901 to 2100.
      for (int i = 0; i < 400; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a generator repeat early, so the shift drops them. The remainder is
        // below 6311433600, which keeps the time between -2208988800 and 4102444799.
        const int64_t time = -2208988800LL + static_cast<int64_t>((state >> 11) % 6311433600ULL);
        ASSERT_EQ(FormatDate(time, seconds), Reference(time, "%d.%m.%Y %H:%M:%S", false))
            << name << " " << time;
      }
    }
  }
}

// The kept span of one pass over a tree answers as the library does, times
// in turn on both sides of each change, near and far.
TEST(ZoneOffsets, AgreeWithTheLibraryAcrossChanges) {
  for (const char* name : {"CET-1CEST,M3.5.0,M10.5.0/3", "Australia/Lord_Howe"}) {
    ScopedTimeZone zone(name);
    // One object serves all times of a zone, so a span kept from one time must not answer for a
    // later one outside it. It is made anew for each zone, as its offsets hold for that zone
    // alone.
    ZoneOffsets offsets;
    for (const int64_t time : {1679792399LL, 1679792400LL, 1679792399LL, 1698541199LL, 1698541200LL,
                               1680359399LL, 1680359400LL, -1LL, 0LL, 4102444800LL, 1679792400LL}) {
      const time_t value = static_cast<time_t>(time);
      struct tm parts {};
      ASSERT_NE(localtime_r(&value, &parts), nullptr);
      // tm_gmtoff is in seconds east of UTC: in the first zone 1679792399 gives 3600 and one
      // second later 7200.
      EXPECT_EQ(offsets.At(time), parts.tm_gmtoff) << name << " " << time;
    }
  }
}

TEST(FormatDate, FollowsAChangedZone) {
  const CProject project = ProjectWith("", "KB", "2");
  {
    ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(FormatDate(kJune15, project), "15.06.2023 12:30");
  }
  // The first zone is already undone here. An offset kept from it would still give 12:30; summer
  // time in the new zone is four hours behind UTC, so 10:30 becomes 06:30, while code 8 shows the
  // standard -0500.
  ScopedTimeZone zone("EST5EDT,M3.2.0,M11.1.0");
  EXPECT_EQ(FormatDate(kJune15, project), "15.06.2023 06:30");
  EXPECT_EQ(FormatDate(kJune15, ProjectWith("", "KB", "8")), "15.06.2023 10:30 UTC-0500");
}

TEST(FormatDate, YearsFarFromNowAndTimesThatCannotBeBrokenDown) {
  ScopedTimeZone zone("UTC0");
  struct Case {
    int64_t time;
    const char* text;
  };
  // Year 0 is counted: year -1 starts 731 days before year 1, the 366 days of leap year 0 plus
  // 365. The last time that works is in year 2147485547, which is INT_MAX + 1900, because tm_year
  // is an int counted from 1900.
  const Case cases[] = {
      {-1, "12/31/1969 23:59:59"},
      {-62135596800LL, "01/01/1 00:00:00"},       // year 1, unpadded like %Y
      {-62198755200LL, "01/01/-1 00:00:00"},      // year -1
      {253402300800LL, "01/01/10000 00:00:00"},
      {67768036191676799LL, "12/31/2147485547 23:59:59"},  // last second struct tm holds
      {67768036191676800LL, ""},
      {INT64_MAX, ""},
      {INT64_MIN, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDate(c.time, ProjectWith("", "KB", "5")), c.text) << c.time;
    // Under UTC0, codes 5 and 9 share the same clock text and differ by the suffix alone. A time
    // that cannot be broken down must give nothing at all, not a lone suffix.
    EXPECT_EQ(FormatDate(c.time, ProjectWith("", "KB", "9")),
              *c.text == '\0' ? std::string() : std::string(c.text) + " UTC+0000")
        << c.time;
  }
  // The library agrees up to year 10000; beyond that its %Y overflows.
  for (const Case& c : cases) {
    // INT64_MIN is not skipped: the library fails on it too, so both sides are empty.
    if (c.time > 253402300800LL) continue;
    EXPECT_EQ(FormatDate(c.time, ProjectWith("", "KB", "5")),
              Reference(c.time, "%m/%d/%Y %H:%M:%S", false))
        << c.time;
  }
}

}  // namespace
}  // namespace tavolin
