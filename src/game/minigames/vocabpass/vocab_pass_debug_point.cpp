/*
 * Parses a stored point at construction and, when that succeeds, registers a per-frame check that
 * loads it once the main menu is loaded and no fade is running.
 */
#include "game/minigames/vocabpass/vocab_pass_debug_point.h"

#include <string>

#include "game/core/handy_logger.h"
#include "game/core/level_manager.h"

namespace kalvor {

VocabPassDebugPoint::VocabPassDebugPoint(engine::Loop& loop, LevelManager& levelManager,
                                         engine::PrefsStore* prefs) {
  if (!prefs || !prefs->hasKey(kPrefsKey)) return;
  auto parsed = engine::parseRecord<DebugVocabPassPointRecord>(prefs->getString(kPrefsKey));
  if (!parsed) {
    HandyLogger::Reference().Log("VocabPass debug point: the stored point does not parse (" +
                                 parsed.error + "); ignored");
    return;
  }
  point = *parsed.value;
  // A record stored with another puzzle type would still go through LoadVocabPass, so the type is
  // forced to match.
  point.details.puzzleType = PuzzleType::VocabPass;
  armed_ = true;
  HandyLogger::Reference().Log(
      "VocabPass debug point: map " + std::to_string(point.information.mapId) + " point " +
      std::to_string(point.information.pointId) + " opens after the main menu");
  loop.addUpdate(owner_, [this, &levelManager](const engine::Time&) {
    if (loaded_ || levelManager.loadingState() != LoadingState::MainMenuLoaded ||
        levelManager.fadesRunning() != 0)
      return;
    loaded_ = true;
    // These pointers lead into this object's own point, so it must outlive the board and not move.
    levelManager.LoadVocabPass({&point.details, &point.information});
  });
}

}  // namespace kalvor
