#include "game/rewards/level_complete_reward.h"

#include <string>

#include "engine/log.h"
#include "game/core/level_manager.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"
#include "game/records/progress_data.h"

namespace kalvor {

namespace {

void addNamed(RewardBatch& batch, std::string_view name, int amount) {
  if (amount <= 0) return;
  const GameAssetData::GameAsset* asset = AssetFinder::FindAssetByName(name);
  if (!asset)
    if (const auto* item = AssetFinder::FindPlayerItemByName(name)) asset = &item->PlayerAsset;
  if (!asset) {
    engine::log::write("LevelCompleteReward: no \"" + std::string(name) +
                       "\" asset; that reward is left out");
    return;
  }
  batch.Add(*asset, amount);
}

int boardCount(PuzzleType type) {
  const ReferencesManager* refs = ReferencesManager::Reference;
  if (!refs || !refs->levelManager) return 0;
  const MiniGameBoard* board = refs->levelManager->board(type);
  return board ? board->RewardCount() : 0;
}

}  // namespace

int LevelCompleteReward::VocabPassCoinsPerWord(PuzzleDifficulty difficulty) {
  switch (difficulty) {
    case PuzzleDifficulty::Normal:
      return 8;
    case PuzzleDifficulty::Hard:
      return 15;
    default:
      return 4;
  }
}

RewardBatch LevelCompleteReward::GetRewardsAmount(const PointDetails& details,
                                                  const PointInformation& information) {
  levelRewardItems = {};
  switch (details.puzzleType) {
    case PuzzleType::Suduko:
      addNamed(levelRewardItems, TagsAndPrefs::LegendaryChest, 1);
      break;
    case PuzzleType::Wakpad: {
      ProgressData* progress =
          ReferencesManager::Reference ? ReferencesManager::Reference->progressManager : nullptr;
      if (!progress) break;
      const WakpadProgressData& record = progress->LoadWakpadProgressData();
      if (record.MapId != information.mapId || record.PointId != information.pointId) break;
      if (record.ClaimedStar > record.PreviousClaimedStar) {
        addNamed(levelRewardItems, TagsAndPrefs::Coin,
                 kWakpadCoinsPerWord * boardCount(PuzzleType::Wakpad));
        if (record.ClaimedStar == 3) addNamed(levelRewardItems, TagsAndPrefs::GoldenChest, 1);
      }
      break;
    }
    case PuzzleType::VocabDoor:
      addNamed(levelRewardItems, TagsAndPrefs::Coin, kVocabDoorCoins);
      break;
    case PuzzleType::VocabPass:
      addNamed(levelRewardItems, TagsAndPrefs::Coin,
               boardCount(PuzzleType::VocabPass) * VocabPassCoinsPerWord(details.puzzleDifficulty));
      break;
    default:
      break;
  }
  return levelRewardItems;
}

}  // namespace kalvor
