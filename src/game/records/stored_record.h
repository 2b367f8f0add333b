#pragma once

// Reading a record text from the prefs store without ever losing it: a text
// that does not parse is copied under a backup key ("<key>.unreadable") and
// logged before the caller falls back to a fresh record, so the next save
// cannot erase the player's only copy.

#include <string>
#include <string_view>
#include <utility>

#include "engine/json_record.h"
#include "engine/prefs_store.h"

namespace kalvor::stored {

enum class Outcome { Absent, Read, Unreadable };

template <class T>
struct Read {
  Outcome outcome = Outcome::Absent;
  T value{};  // the stored record when read, else a default-made one
};

// "<key>.unreadable"; later copies of a different text go to "<key>.unreadable.2" and on.
std::string unreadableKey(std::string_view key, int copy = 1);

// Keeps `text` under the first free backup key of `key` (nothing when an
// identical copy is there) and logs why. A secret key keeps its backups
// secret, and its text and parse error stay out of the log.
void keepUnreadable(engine::PrefsStore& prefs, std::string_view key, std::string_view text,
                    std::string_view error, bool secret);

// "<key>.previous": the last good text of a progress record, written by the
// play step that replaces it. A record that no longer parses is read from it.
std::string previousKey(std::string_view key);
// The records a play step keeps a previous good copy of.
bool keepsPreviousCopy(std::string_view key);

// The running game's prefs store; null, with a log line naming `owner`, when there is none.
engine::PrefsStore* platformPrefs(std::string_view owner);

void logFallback(std::string_view key);

// An empty text or JSON null under `key` counts as absent.
inline bool isAbsentText(std::string_view text) { return text.empty() || text == "null"; }

// Parses `text`, just read from `key`.
template <class T>
Read<T> parseStored(engine::PrefsStore& prefs, std::string_view key, std::string_view text,
                    bool secret = false) {
  Read<T> out;
  if (isAbsentText(text)) return out;
  auto parsed = engine::parseRecord<T>(text);
  if (!parsed) {
    keepUnreadable(prefs, key, text, parsed.error, secret);
    out.outcome = Outcome::Unreadable;
    return out;
  }
  out.outcome = Outcome::Read;
  out.value = std::move(*parsed);
  return out;
}

// Reads `key`; a text that does not parse is kept aside (above) and, for a
// record with a previous good copy, that copy is read instead of a fresh record.
template <class T>
Read<T> readRecord(engine::PrefsStore& prefs, std::string_view key, bool secret = false) {
  Read<T> out = parseStored<T>(prefs, key, prefs.getString(key), secret);
  if (out.outcome != Outcome::Unreadable || !keepsPreviousCopy(key)) return out;
  const std::string previous = prefs.getString(previousKey(key));
  if (isAbsentText(previous)) return out;
  auto parsed = engine::parseRecord<T>(previous);
  if (!parsed) return out;
  logFallback(key);
  out.outcome = Outcome::Read;
  out.value = std::move(*parsed);
  return out;
}

}  // namespace kalvor::stored
