#pragma once

// PopupManager: the popup stack. Every open popup holds one place on it
// (a Slot); the first place dims the background, the last one to go takes it
// away, and the background (active while anything is on the stack, and for
// its fade-out) swallows every touch meant for what lies below. The back key
// goes to the top panel. Dice, map drags and point taps ask
// IsAnyPopupActive() before they act.
//
// A popup of one panel: AddPanel once, then Push(panel) / Pop(panel). A popup
// of several panels shown one at a time (the account popups, leaderboards,
// messages, the machine): a PanelGroup. A popup that draws its own nodes
// holds a Slot from Push().

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
  ~PopupManager() override;

  // One place on the popup stack; dropping it (or reset) takes it off.
  class Slot {
   public:
    Slot() = default;
    ~Slot() { reset(); }
    Slot(Slot&& other) noexcept;
    Slot& operator=(Slot&& other) noexcept;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    void reset();
    bool active() const;

   private:
    friend class PopupManager;
    struct Stack;
    std::weak_ptr<Stack> stack_;
    std::uint64_t id_ = 0;
  };

  // A place on the stack. The first one shows the background (after
  // waitTime seconds the fade-in starts and the indicators hide for it); a
  // place over another only stacks. The back key stays with whoever holds it
  // (panels take it themselves).
  [[nodiscard]] Slot Push(double waitTime = 0);
  // How many popups are open.
  std::size_t depth() const;

  // _loadingAndPopupsCanvas: the layer of the popups, the loading overlay and
  // the error boxes (order 11, or 14 while a raised panel is open).
  engine::Layer& layer() const { return *layer_; }
  void SetRaised(bool raised);

  // The background is on (a popup is open, or the last one is fading out).
  bool IsAnyPopupActive() const;
  // A place on the stack with nothing of its own on it: the dark background
  // for a popup drawn elsewhere (tests, a screen's own overlay).
  void ShowTransparentBackground(double waitTime);
  // The background off at once: every place left on the stack is dropped
  // (a popup still drawn stays so, without the background).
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

  // The popups of other subsystems, registered by Game (a test may leave one
  // out: the call is logged and nothing opens).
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

  // A popup panel: built hidden on the popup layer, pushed over the
  // background with a pop-in, holding the back key (which runs onBack) while
  // it is the top panel's.
  struct Panel {
    engine::NodeRef root;
    std::function<void()> onBack;
    BackKeys::Registration back;
    Slot slot;
  };
  Panel& AddPanel(std::string name, engine::Vec2 size);
  // Open on top (after waitTime the background fades in when it is the
  // first); again on an open panel raises it.
  void Push(Panel& panel, double waitTime = 0);
  // Pop out; the background goes with the last popup.
  void Pop(Panel& panel);
  bool IsOpen(const Panel& panel) const;

  // A popup of several panels, one shown at a time: one place on the stack
  // while any of them shows or the popup waits (for a reply) between two.
  class PanelGroup {
   public:
    explicit PanelGroup(PopupManager& popups) : popups_(popups), layer_(&popups.layer().root()) {}
    ~PanelGroup();
    PanelGroup(const PanelGroup&) = delete;
    PanelGroup& operator=(const PanelGroup&) = delete;
    // A panel of the group (built by the manager's AddPanel or one like it).
    void Add(Panel& panel);
    // Takes the place on the stack when it has none, pops the shown panel out
    // and this one in.
    void Show(Panel& panel);
    // The shown panel pops out; the group keeps its place (and the
    // background) while something is on its way.
    void HideShown();
    // Everything off: the shown panel pops out and the place goes.
    void Close();
    // Gone for good (the popup that owns the group goes): the panels are
    // destroyed with their back keys, the place goes.
    void Release();
    bool open() const { return slot_.active(); }
    Panel* shown() const { return shown_; }

   private:
    PopupManager& popups_;
    engine::NodeRef layer_;
    std::vector<Panel*> panels_;
    Panel* shown_ = nullptr;
    Slot slot_;
  };

  Panel& exitMiniGamePopup() { return exitMiniGame_; }
  Panel& exitMapPopup() { return exitMap_; }
  Panel& exitStairsPopup() { return exitStairs_; }
  Panel& exitGamePopup() { return exitGame_; }
  Panel& unfinishedLevelPopup() { return unfinished_; }

 private:
  // The stack's two edges: the first place and the last one's going.
  void BackgroundOn(double waitTime);
  void BackgroundOff();
  // A panel popping in or out, with its back key.
  void RaisePanel(Panel& panel);
  void DropPanel(Panel& panel);
  engine::Routine BackgroundIn(double waitTime);
  engine::Routine EnterPuzzleAfter(LoadedPoint point);
  engine::Routine BackgroundOffAfter(Slot slot, double seconds);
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
  std::shared_ptr<Slot::Stack> stack_;
  // The places of ShowTransparentBackground, and of the popups drawn elsewhere.
  std::vector<Slot> bare_;
  Slot collect_, enterPuzzleSlot_, victorySlot_;
  Panel exitMiniGame_, exitMap_, exitStairs_, exitGame_, unfinished_;
};

}  // namespace kalvor
