#pragma once

// One HUD indicator: a plate with an item icon and its amount, sliding in from
// and out to a screen edge, counting up or down when the balance changes.
// Everything it starts runs under its HUD's owner token, so it all ends with
// the HUD.

#include <functional>

#include "engine/loop/loop.h"
#include "engine/loop/owner_token.h"
#include "engine/loop/tween.h"
#include "engine/scene/geometry.h"
#include "engine/scene/node.h"

namespace kalvor {

// TutorialPhase value 1..15; isTutorialPhase until the tutorial is complete.
struct TutorialState {
  bool isTutorialPhase = false;
  int phase = 15;
};

// The edge an indicator leaves through when hidden.
enum class FadePoint : int {
  TOP_CENTER = 0,
  TOP_RIGHT,
  TOP_LEFT,
  RIGHT_CENTER,
  RIGHT_TOP,
  RIGHT_BOTTOM,
  LEFT_CENTER,
  LEFT_TOP,
  LEFT_BOTTOM,
  BOTTOM_CENTER,
  BOTTOM_RIGHT,
  BOTTOM_LEFT
};

// Where an indicator standing at `onScreen` goes when hidden.
engine::Vec2 hiddenPositionOf(engine::Vec2 onScreen, FadePoint fadePoint, float xMultiplier,
                              float yMultiplier);

class UI_Indicator {
 public:
  // What an indicator borrows from its HUD: the loop, the HUD's owner token
  // and the tutorial state (read when the amount is written).
  struct Context {
    engine::Loop& loop;
    const engine::OwnerToken& owner;
    std::function<TutorialState()> tutorialState;
  };

  // `node` is the indicator's root; `amountText` its "Amount" label.
  UI_Indicator(Context context, engine::Node& node, engine::Node& amountText, int id,
               FadePoint fadePoint, float xMultiplier = 1, float yMultiplier = 1);
  UI_Indicator(const UI_Indicator&) = delete;
  UI_Indicator& operator=(const UI_Indicator&) = delete;

  int id;
  engine::Node* _amountText;
  FadePoint _fadePoint;
  float _xMultiplier = 1;
  float _yMultiplier = 1;
  float transitionDuration = 0.25f;
  engine::Vec2 onScreenPosition;
  bool onScreenStat = false;
  bool indicatorIsOnScreen = false;

  // Called whenever indicatorIsOnScreen may have changed (the HUD keeps its
  // block layer in step with the normal dice indicator).
  std::function<void()> onScreenChanged;

  // The screen's start: the current position becomes onScreenPosition and the
  // indicator is hidden at once (nothing has been seen yet to slide away).
  void Start();
  void Show();
  void Hide();
  void Increase(int previous, int to);
  void Decrease(int previous, int to);

  engine::Node& node() const { return *node_; }
  engine::Vec2 hiddenPosition() const;
  // The normal dice indicator during the first tutorial phases: "∞".
  bool showsInfinity() const;

  static constexpr engine::Color kIncreaseColor{0, 1, 0, 1};
  static constexpr engine::Color kDecreaseColor{1, 0.92156863f, 0.015686275f, 1};
  static constexpr double kIncreaseSeconds = 0.75;
  static constexpr double kDecreaseSeconds = 2.0;
  static constexpr double kColorFadeSeconds = 0.25;
  static constexpr double kHideAgainAfterSeconds = 3.0;
  // A hidden indicator turns inactive this long after its slide out ends.
  static constexpr double kDeactivateDelaySeconds = 0.2;

 private:
  engine::Routine count(int previous, int to, bool increase);
  void showSliding(bool byCount);
  void writeAmount();
  void writeCount(int value);
  void stopSlide();
  engine::Tween own(engine::Tween tween) const;
  void changed() const;

  Context context_;
  engine::Node* node_;
  engine::Tween slide_;
  engine::Tween deactivate_;
  // Shown by a count, not by anyone asking: the count may hide it again, as
  // long as nobody shows or hides it in between.
  bool shownByCount_ = false;
  // The count that hides it again: the last one started while shownByCount_.
  int countVisit_ = 0;
};

}  // namespace kalvor
