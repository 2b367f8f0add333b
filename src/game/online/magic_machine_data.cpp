#include "game/online/magic_machine_data.h"

#include <cstdio>

namespace kalvor::MagicMachineData {

namespace {

// Days since 1970-01-01 of a Gregorian date (Howard Hinnant's civil days).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

bool Read(const std::string& text, long long& seconds) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char tail = 0;
  // "T" or a blank between date and time; a trailing zone letter is allowed.
  if (std::sscanf(text.c_str(), "%d-%d-%d%*1[ T]%d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) < 6)
    return false;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return false;
  seconds = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 +
            h * 3600 + mi * 60 + s;
  return true;
}

}  // namespace

double SecondsBetween(const std::string& start, const std::string& end) {
  long long a = 0, b = 0;
  if (!Read(start, a) || !Read(end, b)) return 0;
  return static_cast<double>(b - a);
}

}  // namespace kalvor::MagicMachineData
