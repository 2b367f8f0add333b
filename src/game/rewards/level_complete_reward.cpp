/*
 * Turns a finished game into a batch of coins and chests by the reward rule of its puzzle kind,
 * rebuilding levelRewardItems from empty on each call. It also holds one program-wide slot for a
 * win whose rewards are credited already: KeepCredited fills it and TakeCredited empties it, so
 * whoever takes the batch knows not to pay it again. The rule for new stars reads the stored
 * progress record, so it has to run before that record's star counts are rolled over.
 */
#include "game/rewards/level_complete_reward.h"

#include <array>
#include <string>

#include "game/core/handy_logger.h"
#include "game/core/mini_game_kinds.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"
#include "game/records/progress_data.h"

namespace kalvor {

namespace {

// Looks in the catalogue first and among the player's items second. A zero or negative amount adds
// nothing and logs nothing, so a rule may pass a product that came to 0.
void addNamed(RewardBatch& batch, std::string_view name, int amount) {
  if (amount <= 0) return;
  const GameAssetData::GameAsset* asset = AssetFinder::FindAssetByName(name);
  if (!asset)
    if (const auto* item = AssetFinder::FindPlayerItemByName(name)) asset = &item->PlayerAsset;
  if (!asset) {
    HandyLogger::Reference().Log("LevelCompleteReward: no \"" + std::string(name) +
                                 "\" asset; that reward is left out");
    return;
  }
  batch.Add(*asset, amount);
}

int byDifficulty(const std::array<int, 3>& values, PuzzleDifficulty difficulty) {
  // The unsigned cast turns a negative value into a huge index, so the one upper check covers both
  // ends; out of range falls back to values[0].
  const auto i = static_cast<std::size_t>(difficulty);
  return i < values.size() ? values[i] : values[0];
}

}  // namespace

int LevelCompleteReward::VocabPassCoinsPerWord(PuzzleDifficulty difficulty) {
  return byDifficulty(MiniGameKindOf(PuzzleType::VocabPass).reward.coinsPerCount, difficulty);
}

RewardBatch LevelCompleteReward::GetRewardsAmount(const MiniGameResult& result) {
  if (!result.point.isSet()) {
    levelRewardItems = {};
    return levelRewardItems;
  }
  return GetRewardsAmount(*result.point.pointDetails, *result.point.pointInformation,
                          result.rewardCount);
}

RewardBatch LevelCompleteReward::GetRewardsAmount(const PointDetails& details,
                                                  const PointInformation& information,
                                                  int rewardCount) {
  levelRewardItems = {};
  const MiniGameReward& reward = MiniGameKindOf(details.puzzleType).reward;
  const int perCount = byDifficulty(reward.coinsPerCount, details.puzzleDifficulty);
  switch (reward.rule) {
    case RewardRule::None:
      break;
    case RewardRule::CoinsPerCount:
      addNamed(levelRewardItems, TagsAndPrefs::Coin, rewardCount * perCount);
      break;
    case RewardRule::FixedCoins:
      addNamed(levelRewardItems, TagsAndPrefs::Coin, reward.coins);
      break;
    case RewardRule::Chest:
      addNamed(levelRewardItems, reward.chest, 1);
      break;
    case RewardRule::CoinsAndChestForNewStars: {
      const WakpadProgressData& record = refs().progressManager->LoadWakpadProgressData();
      // The record describes a single point; when that is not the point just played, the batch
      // stays empty.
      if (record.MapId != information.mapId || record.PointId != information.pointId) break;
      // With 1 star before and 2 now this pays; with 2 and 2 it pays nothing, so repeating a score
      // earns no second reward.
      if (record.ClaimedStar > record.PreviousClaimedStar) {
        addNamed(levelRewardItems, TagsAndPrefs::Coin, perCount * rewardCount);
        // The chest needs the full star scale as well as a gain.
        if (record.ClaimedStar == MiniGameKindOf(details.puzzleType).starScale)
          addNamed(levelRewardItems, reward.chest, 1);
      }
      break;
    }
  }
  return levelRewardItems;
}

namespace {
// Kept by the point's ids: the popup may hold another copy of the point.
struct CreditedWin {
  int mapId = 0;
  int pointId = 0;
  RewardBatch rewards;
};
std::optional<CreditedWin>& creditedWin() {
  static std::optional<CreditedWin> win;
  return win;
}
}  // namespace

void LevelCompleteReward::KeepCredited(const PointInformation* point, RewardBatch credited) {
  if (point == nullptr) {
    creditedWin().reset();
    return;
  }
  creditedWin() = CreditedWin{point->mapId, point->pointId, std::move(credited)};
}

std::optional<RewardBatch> LevelCompleteReward::TakeCredited(const PointInformation* point) {
  auto& win = creditedWin();
  // A mismatch leaves the kept win in its slot for its own point.
  if (!win || point == nullptr || win->mapId != point->mapId || win->pointId != point->pointId)
    return std::nullopt;
  RewardBatch rewards = std::move(win->rewards);
  win.reset();
  return rewards;
}

}  // namespace kalvor
