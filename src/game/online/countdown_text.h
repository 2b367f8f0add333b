#pragma once

// The countdown labels of the server's clocks (the weekly event, the magic
// machine): seconds, minutes and hours joined by ":" in that order, a zero
// part written "00" and any other as a plain number, in Persian digits.

#include <cstdint>
#include <string>

namespace kalvor {

// Hours within the day only: whole days are not shown.
std::string ServerClockText(std::int64_t seconds);

}  // namespace kalvor

namespace kalvor {

// The weekly event's label: "{0} روز " (whole days, a trailing blank) while a
// day or more is left, else the clock above; "تمام شد" once nothing is left.
std::string EventCountdownText(std::int64_t seconds);

}  // namespace kalvor
