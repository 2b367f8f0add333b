/*
 * Turns Unix seconds into date and time text through ICU, and reads Persian dates back into Unix
 * seconds. The Calendar methods get an ICU calendar for their zone and locale from a per-thread
 * cache, and those calendars keep state between calls. Each use therefore sets the time, or clears
 * the fields, before reading anything. The UTC formatter stands apart and uses the C library
 * alone.
 */
#include "calendar.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace kalvor::server {

namespace {

// ICU calendars are costly to make: one per thread and zone.
icu::Calendar* calendarFor(const std::string& zone, const char* locale) {
  struct Cached {
    std::string zone;
    std::string locale;
    std::unique_ptr<icu::Calendar> cal;
  };
  // ICU calendars change when used, so threads must not share one. The returned pointer outlives
  // growth of the vector, because only the unique_ptr moves and not the calendar it owns.
  thread_local std::vector<Cached> cache;
  for (auto& c : cache) {
    if (c.zone == zone && c.locale == locale) return c.cal.get();
  }
  UErrorCode status = U_ZERO_ERROR;
  // createInstance takes ownership of the time zone object, so it must not be deleted here.
  std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)), icu::Locale(locale),
      status));
  // A failure is not cached, so the next call tries again; callers must handle the null.
  if (U_FAILURE(status)) return nullptr;
  cache.push_back({zone, locale, std::move(cal)});
  return cache.back().cal.get();
}

// The zeros are also the result when no calendar can be made: persianDate then gives "0000/00/00".
struct Fields {
  int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
};

Fields fields(const std::string& zone, const char* locale, std::int64_t unix) {
  Fields f;
  icu::Calendar* cal = calendarFor(zone, locale);
  if (!cal) return f;
  UErrorCode st = U_ZERO_ERROR;
  // ICU counts in milliseconds, Unix time in seconds.
  cal->setTime(static_cast<UDate>(unix) * 1000.0, st);
  f.y = cal->get(UCAL_YEAR, st);
  // ICU numbers months from 0, so the first month reads 0 and becomes 1.
  f.m = cal->get(UCAL_MONTH, st) + 1;
  f.d = cal->get(UCAL_DATE, st);
  f.hh = cal->get(UCAL_HOUR_OF_DAY, st);
  f.mm = cal->get(UCAL_MINUTE, st);
  f.ss = cal->get(UCAL_SECOND, st);
  return f;
}

bool digits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

Calendar::Calendar(std::string timeZone) : zone(std::move(timeZone)) {}

std::string Calendar::persianDate(std::int64_t unix) const {
  Fields f = fields(zone, "fa_IR@calendar=persian", unix);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", f.y, f.m, f.d);
  return buf;
}

std::string Calendar::timeOfDay(std::int64_t unix) const {
  // The time of day does not depend on the calendar system, so this can share the cached calendar
  // of persianDate.
  Fields f = fields(zone, "fa_IR@calendar=persian", unix);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", f.hh, f.mm, f.ss);
  return buf;
}

std::string Calendar::gregorianDate(std::int64_t unix) const {
  Fields f = fields(zone, "en_US@calendar=gregorian", unix);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", f.y, f.m, f.d);
  return buf;
}

std::optional<std::int64_t> Calendar::fromPersian(const std::string& date,
                                                  const std::string& time) const {
  // Slashes are dropped wherever they stand: "1402/07/15" becomes "14020715", while "1402/7/15"
  // leaves seven digits and is refused.
  std::string d;
  for (char c : date) {
    if (c != '/') d += c;
  }
  if (d.size() != 8 || !digits(d)) return std::nullopt;
  int y = std::stoi(d.substr(0, 4)), m = std::stoi(d.substr(4, 2)), day = std::stoi(d.substr(6, 2));
  int hh = 23, mm = 59, ss = 59;
  if (!time.empty()) {
    if (time.size() != 8 || time[2] != ':' || time[5] != ':') return std::nullopt;
    std::string h = time.substr(0, 2), mi = time.substr(3, 2), s = time.substr(6, 2);
    // Checked before std::stoi, which would throw on letters and accept a sign or leading space.
    if (!digits(h) || !digits(mi) || !digits(s)) return std::nullopt;
    hh = std::stoi(h);
    mm = std::stoi(mi);
    ss = std::stoi(s);
  }
  // Only a coarse check: day 31 of a 30-day month passes here and is left to the strict calendar
  // below.
  if (m < 1 || m > 12 || day < 1 || day > 31 || hh > 23 || mm > 59 || ss > 59) return std::nullopt;
  icu::Calendar* cal = calendarFor(zone, "fa_IR@calendar=persian");
  if (!cal) return std::nullopt;
  cal->clear();
  // Strict mode makes getTime fail on a date such as 1402/07/31 instead of rolling it into the
  // next month.
  cal->setLenient(false);
  cal->set(y, m - 1, day, hh, mm, ss);
  UErrorCode st = U_ZERO_ERROR;
  UDate ms = cal->getTime(st);
  // Restored before the status is checked, so a refused date does not leave the cached calendar
  // strict for its next user.
  cal->setLenient(true);
  if (U_FAILURE(st)) return std::nullopt;
  return static_cast<std::int64_t>(ms / 1000.0);
}

std::string utcDateTime(std::int64_t unix) {
  std::time_t t = static_cast<std::time_t>(unix);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

}  // namespace kalvor::server
