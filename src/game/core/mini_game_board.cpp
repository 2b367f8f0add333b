#include "game/core/mini_game_board.h"

#include <algorithm>
#include <string>
#include <vector>

#include "game/core/flow_interfaces.h"
#include "game/core/handy_logger.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/play_step.h"
#include "game/records/player_inventory.h"
#include "game/records/progress_data.h"
#include "game/rewards/level_complete_reward.h"
#include "game/rewards/pending_batches.h"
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
  if (backKeys_) finishBack_ = backKeys_->push([] {});
  // Every change of the win is one commit: the stars, the map booking with
  // its totals and the stair's record, the coins, the chests waiting for
  // their collect and the board's own record. A kill leaves all or none.
  PlayStep step(std::string(k.sourceLabel) + " win");
  // A win already paid is not paid again, even on a map met afresh after its
  // record was lost: the booked wins, or else the stairs record's stars that
  // no known win explains, say it was.
  ProgressData& progress = *refs().progressManager;
  const bool onPoint = result.point.isSet();
  const int mapId = onPoint ? result.point.pointInformation->mapId : 0;
  const int pointId = onPoint ? result.point.pointInformation->pointId : 0;
  const int booked = onPoint ? progress.WonStars(mapId, pointId) : 0;
  int wonBefore = 0;
  if (onPoint && booked == 0 && result.starsBefore == 0)
    wonBefore = std::min(refs().mapController->StarsWonBeforeTheLoss(), result.starsClaimed);
  const bool paidBefore = (booked > 0 && booked >= result.starsClaimed) || wonBefore > 0;
  if (paidBefore)
    HandyLogger::Reference().Log(std::string(k.sourceLabel) + ": the win of point " +
                                 std::to_string(pointId) + " of map " + std::to_string(mapId) +
                                 " was paid before; it is booked again and pays nothing new");
  result.starsBefore =
      std::max({result.starsBefore, std::min(booked, result.starsClaimed), wonBefore});
  if (const int stars = result.newStars(); stars > 0) {
    if (const auto* star = AssetFinder::FindAssetByName(TagsAndPrefs::Star))
      ItemManager::IncreaseWithoutUpdateUI(*star, stars, k.sourceLabel);
    else if (const auto* item = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Star))
      ItemManager::IncreaseWithoutUpdateUI(item->PlayerAsset, stars, k.sourceLabel);
    else
      HandyLogger::Reference().Log(std::string(k.sourceLabel) +
                                   ": no \"Star\" asset; the stars are not credited");
  }
  refs().mapController->SetMapDataAfterWinState(result.starsClaimed, result.starsBefore,
                                                result.starTotal);
  // The map met afresh counts them again; the stairs record has them already.
  refs().mapController->AddStarsWonBefore(wonBefore);
  if (onPoint) progress.BookWonPoint(mapId, pointId, result.starsClaimed);
  // The rewards read the board's record before it rolls over.
  LevelCompleteReward reward;
  RewardBatch paid = paidBefore ? RewardBatch{} : reward.GetRewardsAmount(result);
  if (result.starTotal == 3 && result.point.isSet()) {
    ProgressData& progress = *refs().progressManager;
    WakpadProgressData& record = progress.LoadWakpadProgressData();
    record.PreviousClaimedStar = std::max(record.PreviousClaimedStar, record.ClaimedStar);
    record.ClaimedStar = 0;
    progress.SaveWakpadProgressData(record);
  }
  RewardBatch chests;
  for (const auto& [asset, amount] : paid.items) {
    if (asset.is_composite == 1)
      chests.Add(asset, amount);
    else
      ItemManager::IncreaseWithoutUpdateUI(asset, amount, k.sourceLabel);
  }
  if (!chests.empty()) {
    paid.pendingId = PendingBatches::Store(chests, k.sourceLabel);
    paid.drawnChests = std::move(chests.drawnChests);
  }
  if (!step.Commit()) {
    // Not saved: nothing of the win happened; the board stays to be left or won again.
    finished_ = false;
    finishBack_.reset();
    return;
  }
  LevelCompleteReward::KeepCredited(result.point.pointInformation, std::move(paid));
  start(FinishAfter(result, std::move(closing)));
}

engine::Routine MiniGameBoard::FinishAfter(MiniGameResult result, engine::Routine closing) {
  co_await std::move(closing);
  refs().popupManager->ShowVictoryPopup(result);
}

}  // namespace kalvor
