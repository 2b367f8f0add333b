/*
 * Drives a single finger node through one motion at a time. Each public show call goes through
 * Begin, which ends the previous motion, stores the target and offset in members and starts the
 * Run routine. Run plays one cycle per pass and looks up the target's place again at the start of
 * each, so a moving target is followed from cycle to cycle; a tapping finger is also moved on
 * every update. Hide clears the state and raises the generation, which ends the loop.
 */
#include "game/tutorial/pointer_finger_animations.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/space.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {

using engine::Vec2;

constexpr Vec2 kFingerSize{150, 150};
constexpr float kTapScale = 0.85f;
constexpr double kTapSeconds = 0.2;
constexpr double kTapPause = 0.4;
constexpr double kDragSeconds = 1.0;
constexpr double kDragPause = 0.4;
constexpr float kPointTravel = 0.35f;  // share of the stand-off the pointing finger swings
constexpr float kPi = 3.14159265f;

// The whole finger stays on the canvas: a target at an edge (the top
// counters) is pointed at from inside.
Vec2 OnCanvas(Vec2 at) {
  // Half the size is kept free on each side, 75 units, measured from the finger's position. A
  // wanted x of 20 becomes 75.
  const float halfX = kFingerSize.x / 2;
  const float halfY = kFingerSize.y / 2;
  return {std::clamp(at.x, halfX, engine::kCanvasWidth - halfX),
          std::clamp(at.y, halfY, engine::kCanvasHeight - halfY)};
}

// The art points up; turn it so its tip faces the target.
float RotationToward(Vec2 offset) {
  // Without this, atan2(0, -0.0) would give 180 degrees and turn the finger upside down.
  if (offset.x == 0 && offset.y == 0) return 0;
  // An offset of {0, -120}, below the target, gives 0 and leaves the tip up; {0, 120} gives 180
  // and {120, 0} gives 90.
  return std::atan2(offset.x, -offset.y) * 180.f / kPi;
}

}  // namespace

PointerFingerAnimations::PointerFingerAnimations(ShellContext context, engine::Node& parent)
    : Screen(context) {
  engine::Node& finger = ui::picture(addRoot(parent, "PointerFingerAnimations"), "PointerFinger",
                                     "PointerFinger", kFingerSize);
  finger.setActive(false);
  finger_ = &finger;
  // A tapping finger stays with its target while the target slides (a HUD
  // counter coming in from beyond the edge).
  addUpdate([this](const engine::Time&) {
    Vec2 at;
    // Limited to Click because its tweens change only the scale. The other motions tween the
    // position, and writing it here would fight them. When the target is gone nothing happens
    // here; Run hides the finger at its next pass.
    if (motion_ == Motion::Click && Place(target_, offset_, at)) finger_->setPosition(at);
  });
}

Vec2 PointerFingerAnimations::Offset(ShowDirection direction) {
  const float d = kStandOff;
  // 120 * 0.7071 is about 84.9 on each axis, so the diagonal places are as far from the centre as
  // the straight ones.
  const float k = d * 0.7071f;
  switch (direction) {
    case ShowDirection::Top:
      return {0, d};
    case ShowDirection::TopRight:
      return {k, k};
    case ShowDirection::TopLeft:
      return {-k, k};
    case ShowDirection::Middle:
      // Only 30 units below the centre, so the finger lies over the target rather than beside it.
      return {0, -d * 0.25f};
    case ShowDirection::MiddleRight:
      return {d, 0};
    case ShowDirection::MiddleLeft:
      return {-d, 0};
    case ShowDirection::Bot:
      return {0, -d};
    case ShowDirection::BotRight:
      return {k, -k};
    case ShowDirection::BotLeft:
      return {-k, -k};
  }
  // Reached only by a value outside the enum, which is treated like Bot.
  return {0, -d};
}

bool PointerFingerAnimations::shown() const { return finger_->activeSelf(); }

// The fix is added before Begin works out the rotation, so it turns the finger as well as shifting
// it: Bot with a fixX of 120 gives {120, -120}, an angle of 45 degrees.
void PointerFingerAnimations::ShowClickOn(engine::Node& target, ShowDirection direction, float fixX,
                                          float fixY) {
  Begin(Motion::Click, target, nullptr, Offset(direction) + Vec2{fixX, fixY}, 1, 1);
}

// A speed of zero or less is replaced by 1, because Run divides by it.
void PointerFingerAnimations::ShowPointTo(engine::Node& target, ShowDirection direction,
                                          float scale, float speed, float fixX, float fixY) {
  Begin(Motion::PointTo, target, nullptr, Offset(direction) + Vec2{fixX, fixY}, scale,
        speed > 0 ? speed : 1);
}

void PointerFingerAnimations::ShowDragAndDropOn(engine::Node& start, engine::Node& end) {
  // The same offset, 60 units down, serves both ends, and a motion with an end is drawn unrotated.
  Begin(Motion::DragAndDrop, start, &end, {0, -kFingerSize.y * 0.4f}, 1, 1);
}

void PointerFingerAnimations::ShowPointAndClick(engine::Node& start, engine::Node& end) {
  Begin(Motion::PointAndClick, start, &end, {0, -kFingerSize.y * 0.4f}, 1, 1);
}

void PointerFingerAnimations::Begin(Motion motion, engine::Node& target, engine::Node* end,
                                    Vec2 offset, float scale, float speed) {
  // Must come before the members are set, since Hide clears the targets and the motion.
  Stop();
  motion_ = motion;
  target_ = &target;
  end_ = end;
  offset_ = offset;
  scale_ = scale;
  speed_ = speed;
  engine::Node& finger = *finger_.get();
  finger.setActive(true);
  // An interrupted motion can leave the finger faded or shrunk, so alpha and scale start afresh.
  finger.setAlpha(1);
  finger.setScale(scale_);
  finger.setRotation(end ? 0 : RotationToward(offset));
  finger.parent()->setAsLastSibling();
  routine_ = start(Run(++generation_));
}

// A stop call for a motion that is not playing does nothing, so ending a tap cannot cut off a drag
// that has replaced it.
void PointerFingerAnimations::StopIf(Motion motion) {
  if (motion_ == motion) Stop();
}

void PointerFingerAnimations::Stop() {
  routine_.stop();
  Hide();
}

void PointerFingerAnimations::Hide() {
  ++generation_;
  motion_ = Motion::None;
  target_ = nullptr;
  end_ = nullptr;
  if (engine::Node* f = finger_.get()) {
    // Ends unfinished tweens, which could otherwise go on changing the finger after the next Begin
    // has reset it.
    tweens().killTarget(*f);
    f->setActive(false);
  }
}

// A target under an inactive parent counts as gone too. On false, out is left untouched.
bool PointerFingerAnimations::Place(const engine::NodeRef& target, Vec2 offset, Vec2& out) const {
  const engine::Node* t = target.get();
  if (!t || !t->activeInHierarchy()) return false;
  out = OnCanvas(t->canvasRect().center() + offset);
  return true;
}

engine::Routine PointerFingerAnimations::Run(int generation) {
  engine::Node& finger = *finger_.get();
  Vec2 at;
  while (generation == generation_) {
    if (!Place(target_, offset_, at)) {
      Hide();
      co_return;
    }
    switch (motion_) {
      case Motion::Click:
        finger.setPosition(at);
        co_await own(tweens().scale(finger, scale_ * kTapScale, kTapSeconds));
        co_await own(tweens().scale(finger, scale_, kTapSeconds));
        co_await engine::Wait{kTapPause};
        break;
      case Motion::PointTo: {
        // Swings 35% of the offset towards the target: from 120 units away to 78. At speed 2 each
        // way takes 0.25 s.
        const Vec2 near = at - offset_ * kPointTravel;
        const double half = 0.5 / speed_;
        finger.setPosition(at);
        co_await own(tweens().move(finger, near, half));
        co_await own(tweens().move(finger, at, half));
        break;
      }
      case Motion::DragAndDrop:
      case Motion::PointAndClick: {
        Vec2 to;
        // The end is looked up once per cycle like the start, and losing either one hides the
        // finger.
        if (!Place(end_, offset_, to)) {
          Hide();
          co_return;
        }
        finger.setPosition(at);
        // The previous pass ended with a fade to 0, so the finger must be made visible again.
        finger.setAlpha(1);
        // A drag presses, travels and then releases; the other motion travels first and taps on
        // arrival.
        if (motion_ == Motion::DragAndDrop) {
          co_await own(tweens().scale(finger, kTapScale, kTapSeconds));
          co_await own(tweens().move(finger, to, kDragSeconds));
          co_await own(tweens().scale(finger, 1, kTapSeconds));
        } else {
          co_await own(tweens().move(finger, to, kDragSeconds));
          co_await own(tweens().scale(finger, kTapScale, kTapSeconds));
          co_await own(tweens().scale(finger, 1, kTapSeconds));
        }
        // The fade doubles as the pause between cycles, which makes a pass last 1.8 s.
        co_await own(tweens().fade(finger, 0, kDragPause));
        break;
      }
      case Motion::None:
        co_return;
    }
  }
}

}  // namespace kalvor
