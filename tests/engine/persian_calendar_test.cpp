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

TEST_P(PersianCalendarPairs, ConvertBothWays) {
  const auto& c = GetParam();
  const auto g = persianToGregorian(c.persian);
  ASSERT_TRUE(g) << g.error;
  EXPECT_EQ(*g, c.gregorian);
  const auto p = gregorianToPersian(c.gregorian);
  ASSERT_TRUE(p) << p.error;
  EXPECT_EQ(*p, c.persian);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, PersianCalendarPairs,
    ::testing::Values(
        DatePair{"ServerEventDate", {1402, 7, 15, 10, 0, 0}, {2023, 10, 7, 10, 0, 0}},
        DatePair{"Nowruz1403", {1403, 1, 1}, {2024, 3, 20}},
        DatePair{"LastDayOfLeapYear1403", {1403, 12, 30}, {2025, 3, 20}},
        DatePair{"Nowruz1404", {1404, 1, 1}, {2025, 3, 21}},
        DatePair{"LastDayOfCommonYear1402", {1402, 12, 29, 23, 59, 59}, {2024, 3, 19, 23, 59, 59}},
        DatePair{"Epoch", {1348, 10, 11}, {1970, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PersianCalendar, ImpossibleDatesAreErrors) {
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

TEST(PersianCalendar, WallTimeRoundTrip) {
  const auto t = toWallTime({2024, 2, 29, 13, 5, 9});
  ASSERT_TRUE(t) << t.error;
  EXPECT_EQ(toCivil(*t), (CivilDateTime{2024, 2, 29, 13, 5, 9}));
  EXPECT_EQ(toCivil(WallTime{}), (CivilDateTime{1970, 1, 1}));
  EXPECT_EQ(toCivil(*t + std::chrono::milliseconds(999)).second, 9);
}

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
  const auto end = persianDateTimeFromTexts("1402/07/16", "");
  ASSERT_TRUE(now && end);
  EXPECT_EQ(*end - *now,
            std::chrono::hours(24 + 13) + std::chrono::minutes(59) + std::chrono::seconds(59));
}

TEST(PersianCalendar, GarbageTextsAreErrors) {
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
    Parsed<WallTime> t;
    ASSERT_NO_THROW(t = persianDateTimeFromTexts(date, time));
    EXPECT_FALSE(t) << "\"" << date << "\" \"" << time << "\"";
  }
}

}  // namespace
}  // namespace kalvor::engine
