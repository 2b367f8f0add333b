#include "engine/persian_digits.h"

namespace kalvor::engine {

namespace {
// U+06F0 EXTENDED ARABIC-INDIC DIGIT ZERO is 0xDB 0xB0 in UTF-8; the other
// nine follow it in the second byte.
constexpr unsigned char kLead = 0xDB;
constexpr unsigned char kZero = 0xB0;
}  // namespace

std::string toPersianDigits(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      out.push_back(static_cast<char>(kLead));
      out.push_back(static_cast<char>(kZero + (c - '0')));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string persianNumber(std::int64_t value) { return toPersianDigits(std::to_string(value)); }

std::string persianClock(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const std::int64_t minutes = seconds / 60;
  const std::int64_t rest = seconds % 60;
  std::string ascii = std::to_string(minutes) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
  return toPersianDigits(ascii);
}

}  // namespace kalvor::engine
