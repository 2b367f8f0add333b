/*
 * Checks that AnalyticsIds::Number pads with zeros to four digits, not counting the minus sign, so
 * -5 becomes "-0005", and leaves longer numbers whole.
 */
#include "game/core/analytics_ids.h"

#include <gtest/gtest.h>

#include <climits>

namespace kalvor {
namespace {

TEST(AnalyticsIds, NumbersHaveAtLeastFourDigits) {
  // INT_MIN is listed because its positive counterpart does not fit in an int.
  const struct {
    int n;
    const char* text;
  } cases[] = {
      {0, "0000"},
      {3, "0003"},
      {12, "0012"},
      {999, "0999"},
      {1000, "1000"},
      {12345, "12345"},
      {-5, "-0005"},
      {-1234, "-1234"},
      {INT_MAX, "2147483647"},
      {INT_MIN, "-2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(AnalyticsIds::Number(c.n), c.text) << c.n;
}

}  // namespace
}  // namespace kalvor
