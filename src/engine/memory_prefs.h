#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "engine/prefs_store.h"

namespace kalvor::engine {

// The prefs store in memory, for tests: the SQLite store's rules, values kept
// in a map. Secret keys are accepted and kept as they are.
class MemoryPrefs final : public PrefsStore {
 public:
  std::string getString(std::string_view key, std::string_view fallback = "") override;
  int getInt(std::string_view key, int fallback = 0) override;
  bool setString(std::string_view key, std::string_view value) override;
  bool setInt(std::string_view key, int value) override;
  bool setStrings(std::span<const TextSet> group) override;
  bool hasKey(std::string_view key) override;
  bool deleteKey(std::string_view key) override;
  bool deleteAll() override;
  void flush() override {}
  void markSecret(std::string_view) override {}

  // A store that refuses a group of sets whole (a full disk, as the SQLite
  // store meets it): tests of the callers' failure paths.
  void refuseGroups(bool refuse) { refuseGroups_ = refuse; }
  // A store whose file could not be read (tests of the start's refusal).
  void markUnusable(std::string why) { unusable_ = std::move(why); }
  std::string unusableReason() const override { return unusable_; }

 private:
  bool refuseGroups_ = false;
  std::string unusable_;
  std::map<std::string, std::variant<std::string, int>, std::less<>> values_;
};

}  // namespace kalvor::engine
