#include "game/shell/ui_hud.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "engine/scene/hit_shape.h"
#include "engine/scene/space.h"
#include "game/core/level_manager.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/shell/widgets.h"

namespace kalvor {

// ---- layout (canvas 1080×1920, origin bottom-left)

namespace {

// Top plates: number on the left, icon in the socket on the right. Persian
// reads right to left, so the star comes first, at the right.
constexpr engine::Vec2 kTopPlateSize{300, 110};
constexpr engine::Vec2 kTopIconOffset{96, 0};
constexpr engine::Vec2 kTopIconSize{80, 80};
constexpr engine::Vec2 kTopAmountOffset{-36, 0};
constexpr float kTopAmountFont = 56;
constexpr float kTopY = 1840;
// Scaled up before the 100-unit step so a hidden plate clears the top edge.
constexpr float kTopYMultiplier = 1.06f;

// Bottom plates: arch-topped, icon above the number strip.
constexpr engine::Vec2 kBottomPlateSize{260, 200};
constexpr engine::Vec2 kBottomIconOffset{0, 16};
constexpr engine::Vec2 kBottomIconSize{110, 110};
constexpr engine::Vec2 kBottomAmountOffset{0, -53};
constexpr float kBottomAmountFont = 40;
constexpr float kBottomY = 130;
// Hidden bottom plates go to y −100: just below the bottom edge.
constexpr float kBottomYMultiplier = 0;

// Event badges down the right side; their number sits under the badge.
constexpr engine::Vec2 kBadgeSize{170, 170};
constexpr engine::Vec2 kBadgeAmountOffset{0, -70};
constexpr float kBadgeAmountFont = 36;
constexpr float kBadgeX = 985;
constexpr float kBadgeTopY = 1640;
constexpr float kBadgeStep = 190;
constexpr float kBadgeXMultiplier = 1.1f;

// The block layer covers the bottom strip, under the bottom plates.
constexpr engine::Vec2 kBlockSize{engine::kCanvasWidth, 280};
constexpr engine::Vec2 kBlockPosition{engine::kCanvasWidth / 2, 140};

constexpr engine::Vec2 kNoDestination{0, -1};
constexpr int kTopTicketPhase = 11;
constexpr int kTopStarPhase = 4;
constexpr int kTopCoinPhase = 2;
constexpr int kBottomNormalDicePhase = 2;
constexpr int kBottomGoldenPinPhase = 8;
constexpr int kBottomGoldenDicePhase = 9;
constexpr int kSideMenuPhase = 12;

}  // namespace

struct UI_HUD::IndicatorLayout {
  const char* name;
  int id;
  const char* plate;
  engine::Vec2 plateSize;
  const char* icon;  // null: the plate is the picture (event badges)
  engine::Vec2 iconOffset;
  engine::Vec2 iconSize;
  engine::Vec2 amountOffset;
  float amountFont;
  engine::Vec2 position;
  FadePoint fadePoint;
  float xMultiplier;
  float yMultiplier;
};

namespace {

using Layout = UI_HUD::IndicatorLayout;

Layout top(const char* name, int id, const char* icon, float x, FadePoint fade) {
  return {name,           id,
          "HudPlate",     kTopPlateSize,
          icon,           kTopIconOffset,
          kTopIconSize,   kTopAmountOffset,
          kTopAmountFont, {x, kTopY},
          fade,           1,
          kTopYMultiplier};
}

Layout bottom(const char* name, int id, const char* icon, float x, FadePoint fade) {
  return {name,
          id,
          "HudPlate_Bottom",
          kBottomPlateSize,
          icon,
          kBottomIconOffset,
          kBottomIconSize,
          kBottomAmountOffset,
          kBottomAmountFont,
          {x, kBottomY},
          fade,
          1,
          kBottomYMultiplier};
}

Layout badge(const char* name, int id, const char* picture, int row) {
  return {name,
          id,
          picture,
          kBadgeSize,
          nullptr,
          {},
          {},
          kBadgeAmountOffset,
          kBadgeAmountFont,
          {kBadgeX, kBadgeTopY - kBadgeStep * static_cast<float>(row)},
          FadePoint::RIGHT_CENTER,
          kBadgeXMultiplier,
          1};
}

}  // namespace

UI_HUD::UI_HUD(ShellContext context, std::function<TutorialState()> tutorialState)
    : Screen(context), tutorialState_(std::move(tutorialState)) {
  layer_ = &addLayer("HUD", engine::Space::Canvas, LayerOrder::Hud);
  engine::Node& root = layer_->root();

  engine::Node& block = root.createChild("BlockLayer");
  block.setSize(kBlockSize);
  block.setPosition(kBlockPosition);
  block.setHitShape(engine::HitShape::rectangle(kBlockSize));
  blockLayer_ = &block;

  using FP = FadePoint;
  _starIndicator = &build(root, top("StarIndicator", AssetIds::Star, "Star", 890, FP::TOP_RIGHT));
  _coinIndicator = &build(root, top("CoinIndicator", AssetIds::Coin, "Coin", 540, FP::TOP_CENTER));
  _ticketIndicator =
      &build(root, top("TicketIndicator", AssetIds::Ticket, "Ticket", 190, FP::TOP_LEFT));
  _normalDiceIndicator = &build(
      root, bottom("NormalDiceIndicator", AssetIds::NormalDice, "Dice_6", 880, FP::BOTTOM_RIGHT));
  _goldenDiceIndicator = &build(root, bottom("GoldenDiceIndicator", AssetIds::GoldenDice,
                                             "GoldenDice", 540, FP::BOTTOM_CENTER));
  _goldenPinIndicator = &build(
      root, bottom("GoldenPinIndicator", AssetIds::GoldenPin, "GoldenPin", 200, FP::BOTTOM_LEFT));
  _mainEventIndicator =
      &build(root, badge("MainEventIndicator", kMainEventId, "EventBadge_Main", 0));
  _weeklyEventIndicator =
      &build(root, badge("WeeklyEventIndicator", kWeeklyEventId, "EventBadge_Weekly", 1));
  _sideEventIndicator_01 =
      &build(root, badge("SideEventIndicator01", kSideEvent01Id, "EventBadge_Side", 2));
  _sideEventIndicator_02 =
      &build(root, badge("SideEventIndicator02", kSideEvent02Id, "EventBadge_Side", 3));

  // The screen's start: each indicator takes its place as its on-screen
  // position and leaves the screen.
  for (const auto& indicator : _indicators) indicator->Start();
  _normalDiceIndicator->onScreenChanged = [this] { UpdateBlockLayer(); };
  UpdateBlockLayer();

  registration_ = registerHud(*this);
}

UI_HUD::~UI_HUD() {
  // Balance changes from here on must not reach a HUD that is going.
  registration_.reset();
  // The count routines point into the indicators, which go before the base.
  loop().routines().stopOwner(owner());
}

UI_Indicator& UI_HUD::build(engine::Node& root, const IndicatorLayout& layout) {
  engine::Node& node =
      ui::picture(root, layout.name, layout.plate, layout.plateSize, layout.position);
  if (layout.icon != nullptr) {
    ui::picture(node, "Icon", layout.icon, layout.iconSize, layout.iconOffset);
  }
  ui::LabelStyle style;
  style.fontSize = layout.amountFont;
  // White text; the count tints the node (green up, yellow down, back to white).
  style.color = ui::kWhite;
  style.bold = true;
  engine::Node& amount = ui::label(node, "Amount", "", layout.amountOffset, style);
  _indicators.push_back(std::make_unique<UI_Indicator>(
      UI_Indicator::Context{loop(), owner(), [this] { return tutorial(); }}, node, amount,
      layout.id, layout.fadePoint, layout.xMultiplier, layout.yMultiplier));
  return *_indicators.back();
}

TutorialState UI_HUD::tutorial() const {
  return tutorialState_ ? tutorialState_() : TutorialState{};
}

void UI_HUD::InitializeHUD() {
  layer_->setOpacity(1);
  const TutorialState state = tutorial();
  if (!state.isTutorialPhase) ShowTopIndicators();
  if (state.phase >= kSideMenuPhase && onShowSideMenu) onShowSideMenu();
}

void UI_HUD::ShowTopIndicators() {
  hiddenForPopup_ = false;
  const TutorialState state = tutorial();
  if (state.isTutorialPhase) {
    if (state.phase >= kTopCoinPhase) _coinIndicator->Show();
    if (state.phase >= kTopStarPhase) _starIndicator->Show();
    if (state.phase >= kTopTicketPhase) _ticketIndicator->Show();
    return;
  }
  _starIndicator->Show();
  _coinIndicator->Show();
  _ticketIndicator->Show();
}

void UI_HUD::HideTopIndicators() {
  _starIndicator->Hide();
  _coinIndicator->Hide();
  _ticketIndicator->Hide();
}

void UI_HUD::ShowBottomIndicators() {
  hiddenForPopup_ = false;
  const TutorialState state = tutorial();
  if (state.isTutorialPhase) {
    if (state.phase >= kBottomNormalDicePhase) _normalDiceIndicator->Show();
    if (state.phase >= kBottomGoldenPinPhase) _goldenPinIndicator->Show();
    if (state.phase >= kBottomGoldenDicePhase) _goldenDiceIndicator->Show();
  } else {
    _normalDiceIndicator->Show();
    _goldenDiceIndicator->Show();
    _goldenPinIndicator->Show();
  }
  UpdateBlockLayer();
}

void UI_HUD::HideBottomIndicators() {
  _normalDiceIndicator->Hide();
  _goldenDiceIndicator->Hide();
  _goldenPinIndicator->Hide();
  UpdateBlockLayer();
}

void UI_HUD::ShowIndicatorById(int id) {
  if (UI_Indicator* found = indicator(id)) found->Show();
  UpdateBlockLayer();
}

void UI_HUD::HideIndicatorById(int id) {
  if (UI_Indicator* found = indicator(id)) found->Hide();
  UpdateBlockLayer();
}

void UI_HUD::HideIndicatorsForPopup() {
  for (const auto& indicator : _indicators) {
    // One already sliding out is not on screen: it does not come back. A
    // second popup over the first keeps what the first remembered.
    const bool wasOnScreen =
        indicator->indicatorIsOnScreen || (hiddenForPopup_ && indicator->onScreenStat);
    indicator->Hide();
    indicator->onScreenStat = wasOnScreen;
  }
  hiddenForPopup_ = true;
  UpdateBlockLayer();
}

void UI_HUD::BackIndicatorsToPreviousStat() {
  hiddenForPopup_ = false;
  // What was remembered on one screen comes back only where it belongs: the
  // dice and the pin on the map, the badges on the main menu.
  const std::optional<LoadingState> screen = currentScreen();
  auto belongs = [&](const UI_Indicator& indicator) {
    if (!screen) return true;
    if (isBottom(indicator)) return *screen == LoadingState::MapLoaded;
    if (isBadge(indicator)) return *screen == LoadingState::MainMenuLoaded;
    return true;
  };
  for (const auto& indicator : _indicators) {
    if (indicator->onScreenStat && belongs(*indicator)) indicator->Show();
    // Not brought back here: a later popup must not remember it either.
    if (!belongs(*indicator)) indicator->onScreenStat = false;
  }
  UpdateBlockLayer();
}

bool UI_HUD::isBottom(const UI_Indicator& indicator) const {
  return &indicator == _normalDiceIndicator || &indicator == _goldenDiceIndicator ||
         &indicator == _goldenPinIndicator;
}

bool UI_HUD::isBadge(const UI_Indicator& indicator) const {
  return &indicator == _mainEventIndicator || &indicator == _weeklyEventIndicator ||
         &indicator == _sideEventIndicator_01 || &indicator == _sideEventIndicator_02;
}

std::optional<LoadingState> UI_HUD::currentScreen() const {
  // A HUD on its own (its tests) has no game flow to ask.
  if (!registryReady() || refs().levelManager == nullptr) return std::nullopt;
  return refs().levelManager->loadingState();
}

void UI_HUD::ShowBadge(UI_Indicator& badge) {
  // An empty badge would only show its plate, with nothing to open.
  if (BadgeHasEvent(badge.id)) badge.Show();
}

void UI_HUD::SetBadgeEvent(int badgeId, bool given) {
  UI_Indicator* badge = indicator(badgeId);
  if (badge == nullptr || !isBadge(*badge)) return;
  std::erase(badgesWithEvent_, badgeId);
  if (given) {
    badgesWithEvent_.push_back(badgeId);
  } else {
    badge->Hide();
    badge->onScreenStat = false;
  }
}

bool UI_HUD::BadgeHasEvent(int badgeId) const {
  return std::ranges::find(badgesWithEvent_, badgeId) != badgesWithEvent_.end();
}

void UI_HUD::ShowMainEvent() { ShowBadge(*_mainEventIndicator); }
void UI_HUD::HideMainEvent() { _mainEventIndicator->Hide(); }
void UI_HUD::ShowWeeklyEvent() { ShowBadge(*_weeklyEventIndicator); }
void UI_HUD::HideWeeklyEvent() { _weeklyEventIndicator->Hide(); }
void UI_HUD::ShowSideEvent01() { ShowBadge(*_sideEventIndicator_01); }
void UI_HUD::HideSideEvent01() { _sideEventIndicator_01->Hide(); }
void UI_HUD::ShowSideEvent02() { ShowBadge(*_sideEventIndicator_02); }
void UI_HUD::HideSideEvent02() { _sideEventIndicator_02->Hide(); }

void UI_HUD::ShowAllEvents() {
  ShowMainEvent();
  ShowWeeklyEvent();
  ShowSideEvent01();
  ShowSideEvent02();
}

void UI_HUD::HideAllEvents() {
  HideMainEvent();
  HideWeeklyEvent();
  HideSideEvent01();
  HideSideEvent02();
}

engine::Vec2 UI_HUD::GetItemDestinationPosition(int id) const {
  const UI_Indicator* found = find(id);
  // The layer root stands at the canvas origin: local positions are canvas ones.
  return found != nullptr ? found->onScreenPosition : kNoDestination;
}

void UI_HUD::IncreaseIndicatorById(int id, int previous, int to) {
  if (UI_Indicator* found = indicator(id)) found->Increase(previous, to);
}

void UI_HUD::DecreaseIndicatorById(int id, int previous, int to) {
  if (UI_Indicator* found = indicator(id)) found->Decrease(previous, to);
}

UI_Indicator* UI_HUD::indicator(int id) { return const_cast<UI_Indicator*>(find(id)); }

const UI_Indicator* UI_HUD::find(int id) const {
  for (const auto& indicator : _indicators)
    if (indicator->id == id) return indicator.get();
  return nullptr;
}

engine::Layer& UI_HUD::layer() { return *layer_; }

void UI_HUD::UpdateBlockLayer() {
  // Touches pass while it switches, then it catches them again.
  blockLayer_->setRaycast(false);
  blockLayer_->setActive(_normalDiceIndicator->indicatorIsOnScreen);
  blockLayer_->setRaycast(true);
}

}  // namespace kalvor
