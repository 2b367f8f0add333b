/*
 * Keeps a list of timed notifications in memory and mirrors it to a JSON file in the data folder.
 * The constructor loads the file, dropping entries already due, and every later change rewrites it
 * whole. Readers get only entries still ahead of the clock. A second class keeps its list in
 * memory alone and counts the cancellations.
 */
#include "engine/local_notifications.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "engine/files.h"
#include "engine/json_record.h"
#include "engine/log.h"
#include "engine/persian_calendar.h"

namespace kalvor::engine {

namespace {

// On disk: times as whole seconds since 1970 UTC.
struct StoredNotification {
  std::string channel;
  std::string title;
  std::string body;
  std::int64_t time = 0;
};
// The field names are the keys on disk: after a rename, old files read that field as its default.
KALVOR_JSON_RECORD(StoredNotification, Nulls::Omit, channel, title, body, time)

struct StoredSchedule {
  std::vector<StoredNotification> pending;
};
KALVOR_JSON_RECORD(StoredSchedule, Nulls::Omit, pending)

std::int64_t toSeconds(WallTime t) {
  // floor also rounds times before 1970 down: -0.5 s becomes -1, where a cast would give 0.
  return std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count();
}

// Nothing for a count of seconds a wall time cannot hold (a damaged file).
std::optional<WallTime> fromSeconds(std::int64_t s) {
  using std::chrono::seconds;
  // Both bounds round inwards, so converting any accepted count to the clock's finer ticks cannot
  // overflow.
  const auto lo = std::chrono::ceil<seconds>(WallTime::min()).time_since_epoch().count();
  const auto hi = std::chrono::floor<seconds>(WallTime::max()).time_since_epoch().count();
  if (s < lo || s > hi) return std::nullopt;
  return WallTime(seconds(s));
}

std::string describe(WallTime t) {
  const CivilDateTime c = toCivil(t);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d UTC", c.year, c.month, c.day,
                c.hour, c.minute, c.second);
  return buf;
}

}  // namespace

FileNotifications::FileNotifications(const std::filesystem::path& dataDir, const Clock& clock)
    : file_(dataDir / "notifications.json"), clock_(clock) {
  load();
}

void FileNotifications::load() {
  std::error_code ec;
  // With an error code, exists() does not throw; a failed check counts as no file.
  if (!std::filesystem::exists(file_, ec)) return;
  std::string error;
  const auto text = files::readAll(file_, &error);
  if (!text) {
    log::write("notifications: " + error + "; starting with no pending notification");
    return;
  }
  const auto stored = parseRecord<StoredSchedule>(*text);
  if (!stored) {
    log::write("notifications: " + file_.string() + " is damaged (" + stored.error +
               "); starting with no pending notification");
    // The damaged file stays on disk until the next save replaces it.
    return;
  }
  const WallTime now = clock_.now();
  std::size_t dropped = 0;
  std::size_t damaged = 0;
  for (const auto& s : stored->pending) {
    const auto t = fromSeconds(s.time);
    if (!t) {
      // An entry due exactly now counts as past, the same limit as in pending().
      ++damaged;
    } else if (*t <= now) {
      ++dropped;
    } else {
      pending_.push_back({s.channel, s.title, s.body, *t});
    }
  }
  if (damaged > 0) {
    log::write("notifications: " + std::to_string(damaged) +
               " notification(s) with an impossible time dropped");
  }
  if (dropped > 0) {
    log::write("notifications: " + std::to_string(dropped) + " past notification(s) dropped");
  }
  // Saved once, after the loop, so that the dropped entries are not met again at the next load.
  if (dropped + damaged > 0) save();
}

bool FileNotifications::save() const {
  StoredSchedule stored;
  for (const auto& n : pending_) {
    stored.pending.push_back({n.channel, n.title, n.body, toSeconds(n.time)});
  }
  std::string error;
  // On failure the list in memory stands, and the next save writes it whole again.
  if (files::writeAtomic(file_, toJsonText(stored), 0600, files::IfExists::Replace, &error) !=
      files::WriteResult::Written) {
    log::write("notifications: cannot save the schedule: " + error);
    return false;
  }
  return true;
}

void FileNotifications::cancelAll() {
  log::write("notifications: cancel all (" + std::to_string(pending_.size()) + " pending)");
  pending_.clear();
  save();
}

void FileNotifications::schedule(std::string_view channel, std::string_view title,
                                 std::string_view body, WallTime time) {
  log::write("notifications: on \"" + std::string(channel) + "\" at " + describe(time) + ": " +
             std::string(title) + " / " + std::string(body));
  // Cut to whole seconds as on disk, so a reload gives the same time: 12:00:00.7 is held as
  // 12:00:00.
  pending_.push_back({std::string(channel), std::string(title), std::string(body),
                      std::chrono::floor<std::chrono::seconds>(time)});
  save();
}

std::vector<ScheduledNotification> FileNotifications::pending() const {
  const WallTime now = clock_.now();
  std::vector<ScheduledNotification> out;
  for (const auto& n : pending_) {
    // Due entries are skipped, not erased: they stay in the list, and in the file, until
    // cancelAll() or the next load.
    if (n.time > now) out.push_back(n);
  }
  return out;
}

void RecordingNotifications::cancelAll() {
  ++cancelAllCalls;
  pending.clear();
}

void RecordingNotifications::schedule(std::string_view channel, std::string_view title,
                                      std::string_view body, WallTime time) {
  // The time is kept as given, fractions of a second included.
  pending.push_back({std::string(channel), std::string(title), std::string(body), time});
}

}  // namespace kalvor::engine
