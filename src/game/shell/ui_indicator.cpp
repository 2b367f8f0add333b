/*
 * Slides a HUD indicator between its on-screen place and a hidden one, and runs its number up or
 * down when a balance changes. Start has to come first, since it records the place that later
 * slides return to. A count arriving while the indicator is hidden brings it in, plays, and sends
 * it out again after a pause. Counts and explicit Show or Hide calls share a few flags, through
 * which a waiting count learns that it no longer decides.
 */
#include "game/shell/ui_indicator.h"

#include <string>

#include "game/core/tags_and_prefs.h"
#include "game/core/tutorial_progress.h"
#include "game/records/asset_finder.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {

constexpr float kHiddenOffset = 100;
constexpr const char* kInfinity = "∞";

}  // namespace

// The multiplier applies before the fixed step. The star plate at (890, 1840) with multipliers 1
// and 1.06 leaves through TOP_RIGHT to (990, 2050.4).
engine::Vec2 hiddenPositionOf(engine::Vec2 onScreen, FadePoint fadePoint, float xMultiplier,
                              float yMultiplier) {
  const float x = onScreen.x * xMultiplier;
  const float y = onScreen.y * yMultiplier;
  constexpr float d = kHiddenOffset;
  switch (fadePoint) {
    case FadePoint::TOP_CENTER:
      return {x, y + d};
    case FadePoint::TOP_RIGHT:
      return {x + d, y + d};
    case FadePoint::TOP_LEFT:
      return {x - d, y + d};
    case FadePoint::RIGHT_CENTER:
      return {x + d, y};
    case FadePoint::RIGHT_TOP:
      return {x + d, y + d};
    case FadePoint::RIGHT_BOTTOM:
      return {x + d, y - d};
    case FadePoint::LEFT_CENTER:
      return {x - d, y};
    case FadePoint::LEFT_TOP:
      return {x - d, y + d};
    case FadePoint::LEFT_BOTTOM:
      return {x - d, y - d};
    case FadePoint::BOTTOM_CENTER:
      return {x, y - d};
    case FadePoint::BOTTOM_RIGHT:
      return {x + d, y - d};
    case FadePoint::BOTTOM_LEFT:
      return {x - d, y - d};
  }
  // Reached only by a value outside the enumerators: the multipliers still apply, without a step.
  return {x, y};
}

UI_Indicator::UI_Indicator(Context context, engine::Node& node, engine::Node& amountText, int id,
                           FadePoint fadePoint, float xMultiplier, float yMultiplier)
    : id(id),
      _amountText(&amountText),
      _fadePoint(fadePoint),
      _xMultiplier(xMultiplier),
      _yMultiplier(yMultiplier),
      context_(std::move(context)),
      node_(&node) {}

engine::Vec2 UI_Indicator::hiddenPosition() const {
  return hiddenPositionOf(onScreenPosition, _fadePoint, _xMultiplier, _yMultiplier);
}

bool UI_Indicator::showsInfinity() const {
  if (id != AssetIds::NormalDice) return false;
  // Without a callback the default state applies, which is phase 15.
  const TutorialState state = context_.tutorialState ? context_.tutorialState() : TutorialState{};
  return IsGuidedTutorialPhase(state.phase);
}

void UI_Indicator::Start() {
  // Must precede hiddenPosition(), which is computed from it. Calling Start while the node is away
  // from its place would record the wrong spot.
  onScreenPosition = node_->position();
  stopSlide();
  indicatorIsOnScreen = false;
  shownByCount_ = false;
  node_->setPosition(hiddenPosition());
  node_->setActive(false);
  changed();
}

void UI_Indicator::Show() { showSliding(/*byCount=*/false); }

void UI_Indicator::showSliding(bool byCount) {
  indicatorIsOnScreen = true;
  // An explicit Show clears this even in the middle of a count's visit, so that count then leaves
  // the indicator on screen.
  shownByCount_ = byCount;
  writeAmount();
  node_->setActive(true);
  // A hide still under way must not switch it off later.
  stopSlide();
  slide_ = own(context_.loop.tweens().moveLocal(*node_, onScreenPosition, transitionDuration));
  changed();
}

void UI_Indicator::Hide() {
  indicatorIsOnScreen = false;
  shownByCount_ = false;
  // Sent away on purpose: what a popup remembered of it no longer holds.
  onScreenStat = false;
  changed();
  // An inactive node has nothing to slide; the flags above are already reset and the listener
  // told.
  if (!node_->activeSelf()) return;
  stopSlide();
  engine::Tweener& tweens = context_.loop.tweens();
  slide_ = own(tweens.moveLocal(*node_, hiddenPosition(), transitionDuration));
  // Fires 0.25 + 0.2 = 0.45 seconds after the hide with the default transition.
  deactivate_ = own(tweens.delay(transitionDuration + kDeactivateDelaySeconds)).onComplete([this] {
    if (!indicatorIsOnScreen) node_->setActive(false);
  });
}

void UI_Indicator::Increase(int previous, int to) {
  context_.loop.start(count(previous, to, /*increase=*/true), context_.owner);
}

void UI_Indicator::Decrease(int previous, int to) {
  context_.loop.start(count(previous, to, /*increase=*/false), context_.owner);
}

// Runs as a coroutine that uses this object after each wait, so the owner's routines must be
// stopped before the indicator is destroyed.
engine::Routine UI_Indicator::count(int previous, int to, bool increase) {
  if (!indicatorIsOnScreen) {
    showSliding(/*byCount=*/true);
    // The balance is saved before the HUD hears of it: the count starts from the old one.
    writeCount(previous);
    co_await engine::Wait{transitionDuration};
  }
  // Counts that join a visit a count started take over hiding it again.
  const bool hideAgain = shownByCount_;
  // If a second count joins during the first one's pause, the visit goes from 1 to 2; the first
  // wakes, sees the mismatch and leaves the hiding to the second.
  const int visit = hideAgain ? ++countVisit_ : 0;

  engine::Tweener& tweens = context_.loop.tweens();
  if (increase) {
    _amountText->setColor(kIncreaseColor);
  } else {
    own(tweens.color(*_amountText, kDecreaseColor, kColorFadeSeconds));
  }
  // The value tween works in floats and the cast cuts off fractions, so the completion callback
  // writes the exact integer target.
  engine::Tween counter =
      tweens
          .value(
              static_cast<float>(previous), static_cast<float>(to),
              increase ? kIncreaseSeconds : kDecreaseSeconds,
              [this](float value) { writeCount(static_cast<int>(value)); }, context_.owner)
          .setEase(engine::Ease::Linear)
          .onComplete([this, to] { writeCount(to); });
  co_await counter;
  own(tweens.color(*_amountText, engine::Color::white(), kColorFadeSeconds));

  // An indicator remembered for after a popup stays out too, since hiding it would clear
  // onScreenStat.
  if (!hideAgain || onScreenStat) co_return;
  co_await engine::Wait{kHideAgainAfterSeconds};
  // Someone showed or hid it meanwhile, or a later count took the visit over.
  if (shownByCount_ && visit == countVisit_ && !onScreenStat) Hide();
}

void UI_Indicator::writeAmount() {
  if (showsInfinity()) {
    ui::setLabelText(*_amountText, kInfinity);
    return;
  }
  // An id with no player item leaves the label as it was.
  if (const auto* item = AssetFinder::FindPlayerItemByID(id)) {
    ui::setLabelText(*_amountText, std::to_string(item->Quantity));
  }
}

void UI_Indicator::writeCount(int value) {
  ui::setLabelText(*_amountText, showsInfinity() ? std::string(kInfinity) : std::to_string(value));
}

// Both go together: after a quick hide, show and hide, the first hide's timer would otherwise find
// the indicator hidden and cut the new slide short.
void UI_Indicator::stopSlide() {
  slide_.kill();
  deactivate_.kill();
}

engine::Tween UI_Indicator::own(engine::Tween tween) const {
  tween.setOwner(context_.owner);
  return tween;
}

// The HUD attaches its listener after Start, so the callback may still be empty here.
void UI_Indicator::changed() const {
  if (onScreenChanged) onScreenChanged();
}

}  // namespace kalvor
