/*
 * Turns a number of seconds left into label text, with zero and negative input settled before any
 * part is formatted.
 */
#include "game/online/countdown_text.h"

#include "engine/persian_digits.h"

namespace kalvor {

namespace {
std::string Part(std::int64_t value) {
  return value == 0 ? engine::toPersianDigits("00") : engine::persianNumber(value);
}
}  // namespace

std::string ServerClockText(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  // 3725 gives s 5, m 2 and h 1, so the label holds 5, 2 and 1 unpadded.
  const std::int64_t s = seconds % 60, m = seconds / 60 % 60, h = seconds / 3600 % 24;
  return Part(s) + ":" + Part(m) + ":" + Part(h);
}

}  // namespace kalvor

namespace kalvor {

std::string EventCountdownText(std::int64_t seconds) {
  if (seconds <= 0) return "تمام شد";
  if (seconds >= 86400) return engine::persianNumber(seconds / 86400) + " روز ";
  return ServerClockText(seconds);
}

}  // namespace kalvor
