#pragma once

// VictoryPopup: the result of a word mini-game. It shows the stars earned in
// the one-, three- or five-star box, flies them to the HUD's star count,
// shows and pays the coins (once per result), hands chests to the item
// collection popup, and returns to the map or the stairs.

#include <array>
#include <string>
#include <vector>

#include "engine/loop/routine.h"
#include "game/core/mini_game_kinds.h"
#include "game/core/mini_game_result.h"
#include "game/rewards/level_complete_reward.h"
#include "game/shell/back_keys.h"
#include "game/shell/popup_manager.h"
#include "game/shell/screen.h"

namespace kalvor {

class VictoryPopup : public Screen, public VictoryPopupView {
 public:
  static constexpr std::array<std::string_view, 3> titleTexts{"آفرین!", "احسنت!", "بسیار عالی"};
  static constexpr double kFirstStarWait = 0.75;
  static constexpr double kFiveStarExtraWait = 0.25;
  static constexpr double kBeforeFlightWait = 2.0;
  static constexpr double kAfterFlightWait = 1.75;
  static constexpr double kCoinShowWait = 2.0;
  static constexpr double kAfterCoinsWait = 1.0;
  static constexpr double kChestShowSeconds = 4.0;
  static constexpr double kChestWait = 2.0;
  static constexpr double kCloseAfterCollect = 4.0;
  static constexpr double kHideAfterClose = 0.5;

  // Built hidden under the popup layer; holds the back key while open (the
  // sequence is not cut short: it pays and returns by itself).
  VictoryPopup(ShellContext context, engine::Node& popupLayerRoot, BackKeys& backKeys);

  // Shows a finished game's result: its stars in the box of its star total,
  // then its rewards, then leads where the game's kind returns.
  void ShowResult(const MiniGameResult& result) override;
  // The same for the loaded point and its board, stars given.
  void ShowStar(int starNumber, int claimedStarBefore, int totalStar);
  void CloseVictoryPopup();

  bool isOpen() const { return open_; }
  const RewardBatch& rewards() const { return rewards_; }
  // The animator's parameters.
  bool animatorEnabled = false;
  int StarsCount = 0;
  bool ShowHorns = false;
  std::string lastAnimatorState;

  float delayBetweenStars = 0.5f;
  float delayForReplaceArt = 0.3f;

  engine::Node& root() const { return *root_.get(); }

 private:
  struct Slot {
    engine::NodeRef frame;
    engine::NodeRef art;
    engine::NodeRef glow;
    engine::Vec2 startScale{1, 1};
  };
  struct Box {
    engine::NodeRef node;
    std::vector<Slot> slots;
  };

  Box buildBox(std::string name, int count);
  Box* shownBox();
  void ShowOneStar(Slot& slot);
  engine::Routine StarSequence(int n, int b, int total);
  engine::Routine MoveStarsToIndicator(int n, int b, int total);
  engine::Routine CoinsAndChests();
  void PayCoins();
  engine::Routine HideLater(int generation);
  const MiniGameKind& kind() const { return MiniGameKindOf(result_.puzzleType); }
  engine::Node& addRewardItem(const GameAssetData::GameAsset& asset, int amount);

  BackKeys& backKeys_;
  BackKeys::Registration back_;
  engine::NodeRef root_;
  engine::NodeRef title_;
  engine::NodeRef rewardRow_;
  Box one_, three_, five_;
  int shownTotal_ = 0;
  MiniGameResult result_;
  LevelCompleteReward reward_;
  RewardBatch rewards_;
  bool open_ = false;
  bool coinsPaid_ = true;
  // The result's rewards were credited by the finish step: the popup pays nothing.
  bool coinsCredited_ = false;
  int generation_ = 0;
  engine::RoutineHandle sequence_;
};

}  // namespace kalvor
