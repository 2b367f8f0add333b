/*
 * Checks the conversions between Persian dates, Gregorian dates and wall times, and the reading of
 * server date and time texts into wall times. Fixed pairs of known dates are converted in each
 * direction, a walk of about 200 years checks that the days join up, and tables of bad input check
 * that failure comes back as an error value. Most results are tested as true or false before use,
 * since a failed one carries its reason in `error`. Persian and Gregorian dates share the
 * CivilDateTime type, so only the variable names tell them apart.
 */
#include "engine/persian_calendar.h"

#include <gtest/gtest.h>

namespace kalvor::engine {
namespace {

struct DatePair {
  const char* name;
  CivilDateTime persian;
  CivilDateTime gregorian;
};

class PersianCalendarPairs : public ::testing::TestWithParam<DatePair> {};

// Each direction is compared with the table by itself, so two mistakes that cancel out in a round
// trip would still show.
TEST_P(PersianCalendarPairs, ConvertBothWays) {
  const auto& c = GetParam();
  const auto g = persianToGregorian(c.persian);
  ASSERT_TRUE(g) << g.error;
  EXPECT_EQ(*g, c.gregorian);
  const auto p = gregorianToPersian(c.gregorian);
  ASSERT_TRUE(p) << p.error;
  EXPECT_EQ(*p, c.persian);
}

// The names become test names, so they must be unique and hold only letters, digits and
// underscores. Dates without a time mean midnight. Many rows sit on edges: 1403 is a leap year
// with a 30 Esfand, so Nowruz moves from 20 March in 2024 to 21 March in 2025.
INSTANTIATE_TEST_SUITE_P(
    Examples, PersianCalendarPairs,
    ::testing::Values(
        DatePair{"ServerEventDate", {1402, 7, 15, 10, 0, 0}, {2023, 10, 7, 10, 0, 0}},
        DatePair{"Nowruz1403", {1403, 1, 1}, {2024, 3, 20}},
        DatePair{"LastDayOfLeapYear1403", {1403, 12, 30}, {2025, 3, 20}},
        DatePair{"Nowruz1404", {1404, 1, 1}, {2025, 3, 21}},
        DatePair{"LastDayOfCommonYear1402", {1402, 12, 29, 23, 59, 59}, {2024, 3, 19, 23, 59, 59}},
        DatePair{"Epoch", {1348, 10, 11}, {1970, 1, 1}},
        DatePair{"Nowruz1300", {1300, 1, 1}, {1921, 3, 21}},
        DatePair{"Nowruz1395", {1395, 1, 1}, {2016, 3, 20}},
        DatePair{"LastDayOfLeapYear1399", {1399, 12, 30}, {2021, 3, 20}},
        DatePair{"Nowruz1400", {1400, 1, 1}, {2021, 3, 21}},
        DatePair{"GregorianLeapDay", {1402, 12, 10}, {2024, 2, 29}},
        DatePair{"LastDayOfShahrivar", {1402, 6, 31}, {2023, 9, 22}},
        DatePair{"FirstDayOfMehr", {1402, 7, 1}, {2023, 9, 23}},
        DatePair{"GregorianNewYear", {1402, 10, 11}, {2024, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PersianCalendar, ImpossibleDatesAreErrors) {
  // Each row breaks one field: for example, day 31 is fine in months 1 to 6 but not in month 7,
  // and hour 24 is not read as the next midnight.
  const CivilDateTime bad[] = {
      {1402, 13, 1},  {1402, 0, 1},     {1402, 1, 32},       {1402, 7, 31},
      {1402, 12, 30},  // 1402 is not a leap year
      {1402, 1, 0},   {1402, 1, 1, 24}, {1402, 1, 1, 0, 60}, {1402, 1, 1, 0, 0, -1},
      {0, 1, 1},      {-5, 1, 1},       {100000, 1, 1},
  };
  for (const auto& p : bad) {
    const auto g = persianToGregorian(p);
    EXPECT_FALSE(g) << p.year << "/" << p.month << "/" << p.day;
    EXPECT_FALSE(g.error.empty());
  }
  EXPECT_FALSE(gregorianToPersian({2023, 2, 29}));
  EXPECT_FALSE(toWallTime({2023, 4, 31}));
}

// A wall time holds 1678 to 2262 only: dates past either end are errors, never
// a date of another century.
TEST(PersianCalendar, DatesAWallTimeCannotHoldAreErrors) {
  for (const CivilDateTime& g : {CivilDateTime{1, 1, 1}, CivilDateTime{1677, 1, 1},
                                 CivilDateTime{2263, 1, 1}, CivilDateTime{9999, 12, 31}}) {
    EXPECT_FALSE(toWallTime(g)) << g.year;
    EXPECT_FALSE(gregorianToPersian(g)) << g.year;
  }
  // Persian years run 621 or 622 behind Gregorian ones: 1642/1/1 falls in March 2263, just past
  // the range.
  for (const CivilDateTime& p : {CivilDateTime{1, 1, 1}, CivilDateTime{1000, 1, 1},
                                 CivilDateTime{1642, 1, 1}, CivilDateTime{9999, 1, 1}}) {
    EXPECT_FALSE(persianToGregorian(p)) << p.year;
  }
  // An empty time is valid, so the year alone must make these fail.
  EXPECT_FALSE(persianDateTimeFromTexts("9999/01/01", ""));
  EXPECT_FALSE(persianDateTimeFromTexts("0001/01/01", ""));

  const CivilDateTime first{1678, 1, 1};
  const CivilDateTime last{2261, 12, 31, 23, 59, 59};
  for (const CivilDateTime& g : {first, last}) {
    const auto t = toWallTime(g);
    ASSERT_TRUE(t) << t.error;
    EXPECT_EQ(toCivil(*t), g);
    const auto p = gregorianToPersian(g);
    ASSERT_TRUE(p) << p.error;
    EXPECT_EQ(persianToGregorian(*p).value, g);
  }
}

// Every day of two centuries follows the one before: months of 31 days for the
// first six, 30 for the next five, and an Esfand of 29 or 30 before each Nowruz.
TEST(PersianCalendar, DaysFollowEachOtherAcrossYearAndLeapBoundaries) {
  const WallTime start = *toWallTime({1925, 1, 1, 12});
  CivilDateTime prev = *toPersian(start);
  // The walk passes 200 Nowruz days, so a ratio near 0.242 with a margin of 0.01 accepts 47 to 50
  // leap years.
  int leapYears = 0;
  int years = 0;
  for (int d = 1; d < 365 * 200; ++d) {
    const WallTime t = start + std::chrono::days(d);
    const auto p = toPersian(t);
    ASSERT_TRUE(p) << p.error;
    // For month 12 this 30 goes unused: the end of Esfand shows up as a change of year, which is
    // tested first.
    const int monthLength = prev.month <= 6 ? 31 : 30;
    if (p->year != prev.year) {
      ASSERT_EQ(p->year, prev.year + 1);
      ASSERT_EQ(p->month, 1);
      ASSERT_EQ(p->day, 1);
      ASSERT_EQ(prev.month, 12);
      ASSERT_TRUE(prev.day == 29 || prev.day == 30) << prev.year;
      leapYears += prev.day == 30;
      ++years;
    } else if (p->month != prev.month) {
      ASSERT_EQ(p->month, prev.month + 1);
      ASSERT_EQ(p->day, 1);
      ASSERT_EQ(prev.day, monthLength) << prev.year << "/" << prev.month;
    } else {
      ASSERT_EQ(p->day, prev.day + 1);
    }
    const auto back = persianToGregorian(*p);
    ASSERT_TRUE(back) << back.error;
    ASSERT_EQ(toWallTime(*back).value, t);
    prev = *p;
  }
  // Eight leap years in every 33.
  EXPECT_NEAR(static_cast<double>(leapYears) / years, 8.0 / 33.0, 0.01);
}

TEST(PersianCalendar, WallTimeRoundTrip) {
  const auto t = toWallTime({2024, 2, 29, 13, 5, 9});
  ASSERT_TRUE(t) << t.error;
  EXPECT_EQ(toCivil(*t), (CivilDateTime{2024, 2, 29, 13, 5, 9}));
  EXPECT_EQ(toCivil(WallTime{}), (CivilDateTime{1970, 1, 1}));
  // Parts of a second are cut off, not rounded: 9.999 reads as 9.
  EXPECT_EQ(toCivil(*t + std::chrono::milliseconds(999)).second, 9);
}

// This form cannot be fed back to persianDateTimeFromTexts, which refuses "1402/7/15".
TEST(PersianCalendar, DateTextHasNoLeadingZeros) {
  EXPECT_EQ(persianDateText(*toWallTime({2023, 10, 7, 10})), "1402/7/15");
  EXPECT_EQ(persianDateText(*toWallTime({2024, 3, 20})), "1403/1/1");
}

struct TextCase {
  const char* name;
  const char* date;
  const char* time;
  CivilDateTime gregorian;
};

class PersianTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(PersianTexts, ReadServerDateAndTime) {
  const auto& c = GetParam();
  const auto t = persianDateTimeFromTexts(c.date, c.time);
  ASSERT_TRUE(t) << t.error;
  EXPECT_EQ(toCivil(*t), c.gregorian);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PersianTexts,
    ::testing::Values(TextCase{"WithTime", "1402/07/15", "10:00:00", {2023, 10, 7, 10, 0, 0}},
                      TextCase{"EmptyTimeIsEndOfDay", "1402/07/16", "", {2023, 10, 8, 23, 59, 59}},
                      TextCase{"NoSlashes", "14030101", "0:0:0", {2024, 3, 20, 0, 0, 0}},
                      TextCase{"SpacedTime", "1403/12/30", " 1:02:03 ", {2025, 3, 20, 1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PersianCalendar, WeeklyCountdownExample) {
  // Current 1402/07/15 10:00:00, end 1402/07/16 at 23:59:59: 1 day 13:59:59 left.
  const auto now = persianDateTimeFromTexts("1402/07/15", "10:00:00");
  // An empty time means the last second of that day, so the span is 14 hours to midnight plus
  // 23:59:59, which is 37:59:59.
  const auto end = persianDateTimeFromTexts("1402/07/16", "");
  ASSERT_TRUE(now && end);
  EXPECT_EQ(*end - *now,
            std::chrono::hours(24 + 13) + std::chrono::minutes(59) + std::chrono::seconds(59));
}

TEST(PersianCalendar, GarbageTextsAreErrors) {
  // The text with \xff is split into two literals because a hex escape takes in every hex digit
  // that follows, here the 2.
  const std::pair<const char*, const char*> bad[] = {
      {"", ""},
      {"1402/7/15", ""},
      {"abcd/ef/gh", ""},
      {"1402/13/01", ""},
      {"1402/07/32", ""},
      {"1402/07/15", "10:00"},
      {"1402/07/15", "x:y:z"},
      {"1402/07/15", "25:00:00"},
      {"1402/07/15", "10:00:00:00"},
      {"14\xff"
       "2/07/15",
       ""},
      {"-402/07/15", ""},
  };
  for (const auto& [date, time] : bad) {
    // Declared outside the macro, whose statement has a scope of its own, so the result can be
    // tested after it.
    Parsed<WallTime> t;
    ASSERT_NO_THROW(t = persianDateTimeFromTexts(date, time));
    EXPECT_FALSE(t) << "\"" << date << "\" \"" << time << "\"";
  }
}

}  // namespace
}  // namespace kalvor::engine
