#pragma once

// The HUD: the item indicators along the top (star, coin, ticket) and the
// bottom (normal dice, golden dice, golden pin), the four event badges down
// the right side, and the block layer under the bottom strip. Game logic never
// moves these itself; it calls the operations below. While it lives the HUD is
// the one ItemManager reaches through currentHud().

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/scene/geometry.h"
#include "engine/scene/layer.h"
#include "engine/scene/node.h"
#include "game/core/shared_enums.h"
#include "game/shell/hud_indicators.h"
#include "game/shell/screen.h"
#include "game/shell/ui_indicator.h"

namespace kalvor {

class UI_HUD : public Screen, public HudIndicators {
 public:
  // The event badges have no item: they carry these ids of their own.
  static constexpr int kMainEventId = -1;
  static constexpr int kWeeklyEventId = -2;
  static constexpr int kSideEvent01Id = -3;
  static constexpr int kSideEvent02Id = -4;

  UI_HUD(ShellContext context, std::function<TutorialState()> tutorialState);
  ~UI_HUD() override;

  // InitializeHUD calls it from phase 12 on.
  std::function<void()> onShowSideMenu;

  void InitializeHUD();
  void ShowTopIndicators();
  void HideTopIndicators();
  void ShowBottomIndicators();
  void HideBottomIndicators();
  void ShowIndicatorById(int id);
  void HideIndicatorById(int id);
  void HideIndicatorsForPopup();
  void BackIndicatorsToPreviousStat();
  void ShowMainEvent();
  void HideMainEvent();
  void ShowWeeklyEvent();
  void HideWeeklyEvent();
  void ShowSideEvent01();
  void HideSideEvent01();
  void ShowSideEvent02();
  void HideSideEvent02();
  // Only the badges of events the server gave.
  void ShowAllEvents();
  void HideAllEvents();
  // A badge stands for an event once the server gave one for it; until then
  // (and for the side badges, which no event fills) showing it does nothing.
  // Taking its event away hides it.
  void SetBadgeEvent(int badgeId, bool given);
  bool BadgeHasEvent(int badgeId) const;
  // Canvas position; {0, -1} when none.
  engine::Vec2 GetItemDestinationPosition(int id) const;
  void IncreaseIndicatorById(int id, int previous, int to) override;
  void DecreaseIndicatorById(int id, int previous, int to) override;
  // First match, null when none.
  UI_Indicator* indicator(int id);
  engine::Layer& layer();
  engine::Node& blockLayer() const { return *blockLayer_; }

  // Where one indicator stands and what it is made of (with the layout numbers).
  struct IndicatorLayout;

 private:
  UI_Indicator& build(engine::Node& root, const IndicatorLayout& layout);
  TutorialState tutorial() const;
  void UpdateBlockLayer();
  const UI_Indicator* find(int id) const;
  bool isBottom(const UI_Indicator& indicator) const;
  bool isBadge(const UI_Indicator& indicator) const;
  // The game flow's state; none for a HUD without a game.
  std::optional<LoadingState> currentScreen() const;

  std::function<TutorialState()> tutorialState_;
  engine::Layer* layer_ = nullptr;
  engine::Node* blockLayer_ = nullptr;
  std::vector<std::unique_ptr<UI_Indicator>> _indicators;
  UI_Indicator* _starIndicator = nullptr;
  UI_Indicator* _coinIndicator = nullptr;
  UI_Indicator* _ticketIndicator = nullptr;
  UI_Indicator* _normalDiceIndicator = nullptr;
  UI_Indicator* _goldenDiceIndicator = nullptr;
  UI_Indicator* _goldenPinIndicator = nullptr;
  UI_Indicator* _mainEventIndicator = nullptr;
  UI_Indicator* _weeklyEventIndicator = nullptr;
  UI_Indicator* _sideEventIndicator_01 = nullptr;
  UI_Indicator* _sideEventIndicator_02 = nullptr;
  HudRegistration registration_;
  // Set by HideIndicatorsForPopup until a row is shown again.
  bool hiddenForPopup_ = false;
  std::vector<int> badgesWithEvent_;
  void ShowBadge(UI_Indicator& badge);
};

}  // namespace kalvor
