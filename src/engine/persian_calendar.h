#pragma once

// Solar Hijri (Persian) dates, through ICU's Persian calendar. Every conversion
// runs in UTC so that results never depend on the machine's time zone.

#include <compare>
#include <string>
#include <string_view>

#include "engine/clock.h"
#include "engine/json_record.h"

namespace kalvor::engine {

// A calendar date and time of day, in whichever calendar the function names.
struct CivilDateTime {
  int year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;

  auto operator<=>(const CivilDateTime&) const = default;
};

// Gregorian date-time (UTC) to a wall time; an error for an impossible date or time,
// or one a wall time cannot hold (before 1678 or after 2261).
Parsed<WallTime> toWallTime(const CivilDateTime& gregorian);
// The Gregorian date-time (UTC) of a wall time, to the second.
CivilDateTime toCivil(WallTime time);

Parsed<CivilDateTime> persianToGregorian(const CivilDateTime& persian);
Parsed<CivilDateTime> gregorianToPersian(const CivilDateTime& gregorian);
Parsed<CivilDateTime> toPersian(WallTime time);

// "1402/7/15": year, month and day without leading zeros.
std::string persianDateText(WallTime time);

// A server's Persian date ("1402/07/15") and time ("10:00:00"; empty means
// 23:59:59) as a wall time. The slashes are dropped; then the first four
// characters are the year, the next two the month and the next two the day.
Parsed<WallTime> persianDateTimeFromTexts(std::string_view date, std::string_view time);

}  // namespace kalvor::engine
