/*
 * Converts between Gregorian fields, Persian fields and wall times, all in UTC. Wall time is the
 * hub: Gregorian fields reach it through chrono, Persian ones through a strict ICU calendar kept
 * for each thread, and each direction checks the range before it narrows to nanoseconds. Failures
 * come back as a Parsed with no value and a reason. The text parser at the end splits its input
 * into Persian fields and sends them through the same conversions.
 */
#include "engine/persian_calendar.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <charconv>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace kalvor::engine {

namespace {

using namespace std::chrono;

// These bounds filter input years in both calendars. The span of WallTime is narrower and is
// checked separately.
constexpr int kMinYear = 1;
constexpr int kMaxYear = 9999;

template <class T>
Parsed<T> error(std::string why) {
  return Parsed<T>{std::nullopt, std::move(why)};
}

bool timeOfDayValid(const CivilDateTime& c) {
  return c.hour >= 0 && c.hour <= 23 && c.minute >= 0 && c.minute <= 59 && c.second >= 0 &&
         c.second <= 59;
}

std::string describe(const CivilDateTime& c) {
  return std::to_string(c.year) + "/" + std::to_string(c.month) + "/" + std::to_string(c.day) +
         " " + std::to_string(c.hour) + ":" + std::to_string(c.minute) + ":" +
         std::to_string(c.second);
}

// One strict Persian calendar in UTC, made once (ICU calendars are costly to create).
icu::Calendar* persianCalendar() {
  // Each conversion writes fields into the calendar, so every thread has its own and no lock is
  // needed. The thread owns it; callers must not delete it. A failed creation is remembered as
  // null and not tried again on that thread.
  thread_local std::unique_ptr<icu::Calendar> calendar = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(
        icu::TimeZone::getGMT()->clone(), icu::Locale("fa_IR@calendar=persian"), status));
    // ICU can answer a locale request with a different calendar and still report success, so the
    // type is checked as well.
    if (U_FAILURE(status) || !cal || std::string_view(cal->getType()) != "persian") {
      cal.reset();
    } else {
      // A lenient calendar would roll an impossible day over into the next month instead of
      // failing.
      cal->setLenient(false);
    }
    return cal;
  }();
  return calendar.get();
}

// WallTime counts nanoseconds in 64 bits (about 1678 to 2262): instants past either
// end are refused, never wrapped into another century.
constexpr sys_seconds kFirstSecond = ceil<seconds>(WallTime::min());
constexpr sys_seconds kLastSecond = floor<seconds>(WallTime::max());

bool representable(sys_seconds t) { return t >= kFirstSecond && t <= kLastSecond; }

// UDate is milliseconds since 1970 UTC, the same epoch as system_clock.
std::optional<WallTime> fromUDate(UDate ms) {
  const double lo = static_cast<double>(kFirstSecond.time_since_epoch().count()) * 1000.0;
  const double hi = static_cast<double>(kLastSecond.time_since_epoch().count()) * 1000.0;
  // The test comes before the cast, because converting a double that does not fit an integer is
  // undefined. Written with the negation, it also refuses NaN.
  if (!(ms >= lo && ms <= hi)) return std::nullopt;
  return WallTime(duration_cast<system_clock::duration>(milliseconds(static_cast<long long>(ms))));
}

UDate toUDate(WallTime t) {
  // The cast drops fractions toward zero, which is the wrong way before 1970; toPersian therefore
  // passes whole seconds.
  return static_cast<UDate>(duration_cast<milliseconds>(t.time_since_epoch()).count());
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

bool readNumber(std::string_view s, int& out) {
  s = trim(s);
  if (s.empty()) return false;
  // Digits alone are accepted, since from_chars would also take a minus sign. A number too large
  // for int fails below.
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

Parsed<WallTime> toWallTime(const CivilDateTime& g) {
  const year_month_day ymd{year(g.year), month(static_cast<unsigned>(g.month)),
                           day(static_cast<unsigned>(g.day))};
  if (g.year < kMinYear || g.year > kMaxYear || g.month < 1 || g.month > 12 || g.day < 1 ||
      !ymd.ok() || !timeOfDayValid(g)) {
    return error<WallTime>("no such Gregorian date-time: " + describe(g));
  }
  const sys_seconds t = sys_days(ymd) + hours(g.hour) + minutes(g.minute) + seconds(g.second);
  // The sum is still in seconds here, so the year 1500 is refused before the conversion to
  // nanoseconds could overflow.
  if (!representable(t)) return error<WallTime>("date-time out of range: " + describe(g));
  return Parsed<WallTime>{WallTime(t), {}};
}

CivilDateTime toCivil(WallTime time) {
  // floor, not truncation, keeps times before 1970 right: half a second before the epoch becomes
  // second -1, which is day -1 at 23:59:59.
  const auto secs = floor<seconds>(time);
  const auto days = floor<std::chrono::days>(secs);
  const year_month_day ymd(days);
  const hh_mm_ss hms(secs - days);
  return CivilDateTime{static_cast<int>(ymd.year()),
                       static_cast<int>(unsigned(ymd.month())),
                       static_cast<int>(unsigned(ymd.day())),
                       static_cast<int>(hms.hours().count()),
                       static_cast<int>(hms.minutes().count()),
                       static_cast<int>(hms.seconds().count())};
}

Parsed<CivilDateTime> persianToGregorian(const CivilDateTime& p) {
  icu::Calendar* cal = persianCalendar();
  if (!cal) return error<CivilDateTime>("the Persian calendar is not available");
  if (p.year < kMinYear || p.year > kMaxYear || p.month < 1 || p.month > 12 || p.day < 1 ||
      p.day > 31 || !timeOfDayValid(p)) {
    return error<CivilDateTime>("no such Persian date-time: " + describe(p));
  }
  // Clears what the previous conversion left, including milliseconds, which the set call below
  // does not touch.
  cal->clear();
  // ICU months start at 0. For example, 1402/7/15 is set with month 6 and comes out as 7 October
  // 2023.
  cal->set(p.year, p.month - 1, p.day, p.hour, p.minute, p.second);
  UErrorCode status = U_ZERO_ERROR;
  const UDate ms = cal->getTime(status);  // strict: day 31 of Mehr fails here
  if (U_FAILURE(status)) {
    return error<CivilDateTime>("no such Persian date-time: " + describe(p));
  }
  const auto t = fromUDate(ms);
  // A year such as 1000 passes the field checks but falls around 1621, before the first wall time.
  if (!t) return error<CivilDateTime>("Persian date-time out of range: " + describe(p));
  return Parsed<CivilDateTime>{toCivil(*t), {}};
}

Parsed<CivilDateTime> toPersian(WallTime time) {
  icu::Calendar* cal = persianCalendar();
  if (!cal) return error<CivilDateTime>("the Persian calendar is not available");
  UErrorCode status = U_ZERO_ERROR;
  cal->clear();
  cal->setTime(toUDate(floor<seconds>(time)), status);
  CivilDateTime p;
  p.year = cal->get(UCAL_EXTENDED_YEAR, status);
  p.month = cal->get(UCAL_MONTH, status) + 1;
  p.day = cal->get(UCAL_DATE, status);
  p.hour = cal->get(UCAL_HOUR_OF_DAY, status);
  p.minute = cal->get(UCAL_MINUTE, status);
  p.second = cal->get(UCAL_SECOND, status);
  // ICU calls do nothing once status holds a failure, so this one test covers setTime and all the
  // reads.
  if (U_FAILURE(status)) return error<CivilDateTime>("cannot convert to the Persian calendar");
  return Parsed<CivilDateTime>{p, {}};
}

Parsed<CivilDateTime> gregorianToPersian(const CivilDateTime& g) {
  auto t = toWallTime(g);
  if (!t) return error<CivilDateTime>(std::move(t.error));
  return toPersian(*t);
}

std::string persianDateText(WallTime time) {
  const auto p = toPersian(time);
  // A failed conversion gives an empty text, so callers get no reason.
  if (!p) return {};
  return std::to_string(p->year) + "/" + std::to_string(p->month) + "/" + std::to_string(p->day);
}

Parsed<WallTime> persianDateTimeFromTexts(std::string_view date, std::string_view time) {
  std::string digits;
  for (char c : date) {
    if (c != '/') digits += c;
  }
  CivilDateTime p;
  // Month and day need their leading zeros: "1402/07/15" becomes 14020715, but "1402/7/15" leaves
  // seven characters and is refused. The length test also keeps the substr calls in range.
  if (digits.size() < 8 || !readNumber(std::string_view(digits).substr(0, 4), p.year) ||
      !readNumber(std::string_view(digits).substr(4, 2), p.month) ||
      !readNumber(std::string_view(digits).substr(6, 2), p.day)) {
    return error<WallTime>("not a Persian date: \"" + std::string(date) + "\"");
  }
  if (trim(time).empty()) {
    p.hour = 23;
    p.minute = 59;
    p.second = 59;
  } else {
    std::vector<std::string_view> parts;
    std::string_view rest = time;
    for (std::size_t cut; (cut = rest.find(':')) != std::string_view::npos;) {
      parts.push_back(rest.substr(0, cut));
      rest.remove_prefix(cut + 1);
    }
    // The loop stores the parts before each colon, and this adds the last one. "10:00:00" gives
    // three parts; "10:00" gives two and is refused.
    parts.push_back(rest);
    if (parts.size() != 3 || !readNumber(parts[0], p.hour) || !readNumber(parts[1], p.minute) ||
        !readNumber(parts[2], p.second)) {
      return error<WallTime>("not a time of day: \"" + std::string(time) + "\"");
    }
  }
  // Ranges are checked here, not while reading: "25:00:00" splits and reads well but fails in this
  // conversion.
  const auto g = persianToGregorian(p);
  if (!g) return error<WallTime>(g.error);
  return toWallTime(*g);
}

}  // namespace kalvor::engine
