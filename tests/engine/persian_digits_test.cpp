#include "engine/persian_digits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace kalvor::engine {
namespace {

TEST(PersianDigits, TurnsOnlyAsciiDigits) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"0123456789", "۰۱۲۳۴۵۶۷۸۹"},
      {"کلمه‌های باقی‌مانده: 3", "کلمه‌های باقی‌مانده: ۳"},
      {"۱۲۵", "۱۲۵"},          // already Persian: untouched
      {"x2 +10%", "x۲ +۱۰%"},  // signs and Latin letters stay
      {"٣", "٣"},              // Arabic-Indic digits are not ours to change
  };
  for (const Case& c : cases) EXPECT_EQ(toPersianDigits(c.in), c.out) << c.in;
}

TEST(PersianDigits, NumbersAndClocks) {
  EXPECT_EQ(persianNumber(0), "۰");
  EXPECT_EQ(persianNumber(250), "۲۵۰");
  EXPECT_EQ(persianNumber(-16), "-۱۶");
  EXPECT_EQ(persianNumber(std::numeric_limits<std::int64_t>::min()), "-۹۲۲۳۳۷۲۰۳۶۸۵۴۷۷۵۸۰۸");
  EXPECT_EQ(persianClock(0), "۰:۰۰");
  EXPECT_EQ(persianClock(32), "۰:۳۲");
  EXPECT_EQ(persianClock(605), "۱۰:۰۵");
  EXPECT_EQ(persianClock(-4), "۰:۰۰");  // a countdown never shows below zero
}

}  // namespace
}  // namespace kalvor::engine
