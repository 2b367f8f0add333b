#pragma once

// Numbers inside analytics ids are written with at least four digits,
// zero-padded ("Map", "0003", "Level_0012_Id_0007"). One place for that rule.

#include <cstdio>
#include <string>

namespace kalvor::AnalyticsIds {

inline std::string Number(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", n);
  return buf;
}

}  // namespace kalvor::AnalyticsIds
