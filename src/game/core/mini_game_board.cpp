#include "game/core/mini_game_board.h"

#include <string>

#include "game/core/flow_interfaces.h"
#include "game/core/handy_logger.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/shell/popup_manager.h"

namespace kalvor {

void MiniGameBoard::Enter() {
  if (entered_) return;
  entered_ = true;
  OnEnter();
}

void MiniGameBoard::Leave() {
  if (!entered_) return;
  entered_ = false;
  OnLeave();
}

void MiniGameBoard::Pause(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  OnPause(paused);
}

void MiniGameBoard::addUpdate(engine::Loop::Hook hook) {
  Screen::addUpdate([this, hook = std::move(hook)](const engine::Time& time) {
    if (running()) hook(time);
  });
}

void MiniGameBoard::addLateUpdate(engine::Loop::Hook hook) {
  Screen::addLateUpdate([this, hook = std::move(hook)](const engine::Time& time) {
    if (running()) hook(time);
  });
}

void MiniGameBoard::Finish(MiniGameResult result, engine::Routine closing) {
  if (finished_) {
    HandyLogger::Reference().Log(
        "MiniGameBoard: the game was already finished; the second result is ignored");
    return;
  }
  finished_ = true;
  if (result.puzzleType == PuzzleType::None) result.puzzleType = type_;
  const MiniGameKind& k = MiniGameKindOf(result.puzzleType);
  // Every change of the win happens here, at once.
  if (backKeys_) finishBack_ = backKeys_->push([] {});
  if (const int stars = result.newStars(); stars > 0) {
    if (const auto* star = AssetFinder::FindAssetByName(TagsAndPrefs::Star))
      ItemManager::IncreaseWithoutUpdateUI(*star, stars, k.sourceLabel);
    else if (const auto* item = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Star))
      ItemManager::IncreaseWithoutUpdateUI(item->PlayerAsset, stars, k.sourceLabel);
    else
      HandyLogger::Reference().Log(std::string(k.sourceLabel) +
                                   ": no \"Star\" asset; the stars are not credited");
  }
  if (MapFlowInterface* map = refs().mapController)
    map->SetMapDataAfterWinState(result.starsClaimed, result.starsBefore, result.starTotal);
  else
    HandyLogger::Reference().Log(std::string(k.sourceLabel) +
                                 ": no map screen is registered; the win is not booked on a map");
  start(FinishAfter(result, std::move(closing)));
}

engine::Routine MiniGameBoard::FinishAfter(MiniGameResult result, engine::Routine closing) {
  co_await std::move(closing);
  refs().popupManager->ShowVictoryPopup(result);
}

}  // namespace kalvor
