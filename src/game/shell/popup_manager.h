#pragma once

// PopupManager: opens and closes every popup over one dark background. The
// background being active means a popup is open, for the whole game: dice,
// map drags and point taps ask IsAnyPopupActive() before they act. An open
// popup holds the back key (it cancels), and its background swallows every
// touch meant for what lies below.

#include <functional>
#include <string>
#include <string_view>

#include "engine/loop/routine.h"
#include "game/board/loaded_point.h"
#include "game/core/mini_game_result.h"
#include "game/rewards/reward_batch.h"
#include "game/shell/back_keys.h"
#include "game/shell/screen.h"

namespace kalvor {

// The popups that other subsystems build register their content here; the
// manager opens them over its background and hides the HUD for them.
class ItemCollectPopupView {
 public:
  virtual ~ItemCollectPopupView() = default;
  // Starts the collection routine for the batch.
  virtual void ShowRewardsToPlayer(RewardBatch items, std::string source) = 0;
};
class EnterPuzzlePopupView {
 public:
  virtual ~EnterPuzzlePopupView() = default;
  virtual void ShowEnterPuzzleMenu(LoadedPoint point) = 0;
};
class VictoryPopupView {
 public:
  virtual ~VictoryPopupView() = default;
  virtual void ShowResult(const MiniGameResult& result) = 0;
};

class PopupManager : public Screen {
 public:
  static constexpr float kBackgroundAlpha = 0.9f;
  static constexpr double kBackgroundFadeInSeconds = 1.0;
  static constexpr double kBackgroundFadeOutSeconds = 0.25;

  PopupManager(ShellContext context, BackKeys& backKeys);

  // _loadingAndPopupsCanvas: the layer of the popups, the loading overlay and
  // the error boxes (order 11, or 14 while a raised panel is open).
  engine::Layer& layer() const { return *layer_; }
  void SetRaised(bool raised);

  bool IsAnyPopupActive() const;
  void ShowTransparentBackground(double waitTime);
  void HideTransparentBackground();

  void ShowExitMiniGamePopup();
  void HideExitMiniGamePopup();
  void ShowExitMapPopup();
  // After the cancel button the bottom indicators come back.
  void HideExitMapPopup(bool cancelled);
  void ShowExitStairsPopup();
  void HideExitStairsPopup();
  void ShowExitGamePopup();
  void HideExitGamePopup();
  // With no "Ticket" left the level is given up at once.
  void ShowUnfinishedLevelPopup();
  void HideUnfinishedLevelPopup();

  // The popups of other subsystems (null until they are built: the call is
  // logged and nothing opens).
  void SetItemCollectPopup(ItemCollectPopupView* view) { itemCollect_ = view; }
  void SetEnterPuzzlePopup(EnterPuzzlePopupView* view) { enterPuzzle_ = view; }
  void SetVictoryPopup(VictoryPopupView* view) { victory_ = view; }
  bool HasItemCollectPopup() const { return itemCollect_ != nullptr; }
  // Background (no wait), all indicators hidden, the collection routine.
  void ShowCollectItemPopup(RewardBatch items, std::string_view source);
  // After closing: background off 0.5 s later.
  void HideCollectItemPopup();
  // Background with a wait of 0.25 s; after 0.5 s the popup for the point.
  void ShowEnterPuzzlePopup(LoadedPoint point);
  // Background off; the bottom indicators come back.
  void HideEnterPuzzlePopup();
  // Opens the victory popup with a finished game's result (the boards'
  // finish step calls this).
  void ShowVictoryPopup(const MiniGameResult& result);
  // The same for the loaded point and its board, stars given.
  void ShowVictoryPopup(int claimedStarNumber, int claimedStarBefore, int totalLevelStar);
  void HideVictoryPopup();

  // A popup panel for the popups later screens add: built hidden on the
  // popup layer, shown over the background with a pop-in, holding the back
  // key (which runs onBack) while open.
  struct Panel {
    engine::NodeRef root;
    BackKeys::Registration back;
    std::function<void()> onBack;
  };
  Panel& AddPanel(std::string name, engine::Vec2 size);
  void ShowPanel(Panel& panel);
  void HidePanel(Panel& panel);
  bool IsOpen(const Panel& panel) const;

  Panel& exitMiniGamePopup() { return exitMiniGame_; }
  Panel& exitMapPopup() { return exitMap_; }
  Panel& exitStairsPopup() { return exitStairs_; }
  Panel& exitGamePopup() { return exitGame_; }
  Panel& unfinishedLevelPopup() { return unfinished_; }

 private:
  engine::Routine BackgroundIn(double waitTime);
  engine::Routine EnterPuzzleAfter(LoadedPoint point);
  engine::Routine BackgroundOffAfter(double seconds);
  // A question with two answers: the exit popups and the unfinished level.
  void BuildQuestion(Panel& panel, std::string name, std::string_view title,
                     std::string_view question, std::string_view confirmText,
                     std::string_view cancelText, std::function<void()> onConfirm,
                     std::function<void()> onCancel);

  BackKeys& backKeys_;
  ItemCollectPopupView* itemCollect_ = nullptr;
  EnterPuzzlePopupView* enterPuzzle_ = nullptr;
  VictoryPopupView* victory_ = nullptr;
  engine::Layer* layer_ = nullptr;
  engine::NodeRef background_;
  engine::Tween backgroundFade_;
  // A background still in its wait, and an enter-puzzle popup still to come:
  // a hide calls both off.
  engine::RoutineHandle backgroundIn_;
  engine::RoutineHandle enterPuzzleAfter_;
  std::vector<std::unique_ptr<Panel>> panels_;
  Panel exitMiniGame_, exitMap_, exitStairs_, exitGame_, unfinished_;
};

}  // namespace kalvor
