/*
 * Keeps preferences in a map whose values are either a text or an integer. A setter replaces
 * whatever the key held, type included, while a getter of the other type logs the clash and
 * returns the fallback without changing the entry.
 */
#include "engine/memory_prefs.h"

#include "engine/log.h"

namespace kalvor::engine {

std::string MemoryPrefs::getString(std::string_view key, std::string_view fallback) {
  const auto it = values_.find(key);
  if (it == values_.end()) return std::string(fallback);
  if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
  log::write("prefs: \"" + std::string(key) +
             "\" holds an integer, not a text; the default is used");
  return std::string(fallback);
}

int MemoryPrefs::getInt(std::string_view key, int fallback) {
  const auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (const int* value = std::get_if<int>(&it->second)) return *value;
  // The message names the key but leaves out the stored value.
  log::write("prefs: \"" + std::string(key) +
             "\" holds a text, not an integer; the default is used");
  return fallback;
}

bool MemoryPrefs::setString(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), std::string(value));
  return true;
}

bool MemoryPrefs::setInt(std::string_view key, int value) {
  values_.insert_or_assign(std::string(key), value);
  return true;
}

bool MemoryPrefs::setStrings(std::span<const TextSet> group) {
  // The refusal comes before the first write, so a refused group changes nothing. In an accepted
  // group, the last of several equal keys wins.
  if (refuseGroups_) return false;
  for (const auto& set : group)
    values_.insert_or_assign(std::string(set.key), std::string(set.value));
  return true;
}

bool MemoryPrefs::hasKey(std::string_view key) { return values_.contains(key); }

bool MemoryPrefs::deleteKey(std::string_view key) {
  // Deleting a missing key also counts as success.
  if (const auto it = values_.find(key); it != values_.end()) values_.erase(it);
  return true;
}

bool MemoryPrefs::deleteAll() {
  values_.clear();
  return true;
}

std::unique_ptr<PrefsStore> makeMemoryPrefs() { return std::make_unique<MemoryPrefs>(); }

}  // namespace kalvor::engine
