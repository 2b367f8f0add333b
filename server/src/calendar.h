// Server time: Unix seconds, shown to the game as Persian (Solar Hijri) dates
// "yyyy/mm/dd" and times "HH:MM:SS" in the server's time zone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kalvor::server {

struct Calendar {
  explicit Calendar(std::string timeZone = "Asia/Tehran");

  std::string persianDate(std::int64_t unix) const;    // "1402/07/15", zero-padded
  std::string timeOfDay(std::int64_t unix) const;      // "10:00:00"
  std::string gregorianDate(std::int64_t unix) const;  // "2023-10-07"
  // A Persian date "yyyy/mm/dd" (or yyyymmdd) at a time "HH:MM:SS" (23:59:59 when empty)
  // in the server's zone; nothing when it does not read.
  std::optional<std::int64_t> fromPersian(const std::string& date, const std::string& time) const;

  std::string zone;
};

// "2024-01-02 03:04:05" in UTC: the machine's "start_time" and "end_time".
std::string utcDateTime(std::int64_t unix);

}  // namespace kalvor::server
