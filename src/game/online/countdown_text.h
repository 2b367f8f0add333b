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
