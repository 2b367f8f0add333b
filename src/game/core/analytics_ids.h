#pragma once

// Numbers inside analytics ids are written with at least four digits,
// zero-padded ("Map", "0003", "Level_0012_Id_0007"). One place for that rule.

#include <string>

namespace kalvor::AnalyticsIds {

// Four digits at least, the sign in front of them: 7 -> "0007", -5 -> "-0005",
// 12345 -> "12345".
inline std::string Number(int n) {
  const long long value = n;
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

}  // namespace kalvor::AnalyticsIds
