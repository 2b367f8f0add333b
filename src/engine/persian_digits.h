#pragma once

// Numbers the player reads are written with Persian digits (۰ … ۹); stored
// values, analytics ids and log lines keep ASCII digits. Every label that
// shows a number goes through here, so no screen shows a Latin "3" beside a
// Persian "۱۲۵".

#include <cstdint>
#include <string>
#include <string_view>

namespace kalvor::engine {

// `text` with each ASCII digit 0-9 turned into its Persian form; everything
// else (Persian letters, Latin letters, signs) is kept as it is.
std::string toPersianDigits(std::string_view text);

// The number in Persian digits, with a leading minus sign for negatives.
std::string persianNumber(std::int64_t value);

// "m:ss" of a count of whole seconds, in Persian digits (countdowns).
std::string persianClock(std::int64_t seconds);

}  // namespace kalvor::engine
