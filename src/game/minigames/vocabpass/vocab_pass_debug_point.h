#pragma once

// VocabPassDebugPoint: plays a VocabPass point straight from the main menu,
// for headless scripts and playtests before a map offers one. It is armed
// only by a prepared store whose key "DebugVocabPassPoint" holds
// {"details": PointDetails, "information": PointInformation}; the point is
// then owned here, loaded once the main menu is on view, and played like any
// map point. A key that does not parse is logged and ignored.

#include <string_view>

#include "engine/json_record.h"
#include "engine/loop/loop.h"
#include "engine/prefs_store.h"
#include "game/board/point_model.h"

namespace kalvor {

class LevelManager;

struct DebugVocabPassPointRecord {
  PointDetails details;
  PointInformation information;
};
KALVOR_JSON_RECORD(DebugVocabPassPointRecord, Nulls::Keep, details, information)

class VocabPassDebugPoint {
 public:
  static constexpr std::string_view kPrefsKey = "DebugVocabPassPoint";

  VocabPassDebugPoint(engine::Loop& loop, LevelManager& levelManager, engine::PrefsStore* prefs);

  bool armed() const { return armed_; }
  DebugVocabPassPointRecord point;

 private:
  engine::OwnerToken owner_;
  bool armed_ = false;
  bool loaded_ = false;
};

}  // namespace kalvor
