#pragma once

// PointerFingerAnimations: the tutorial's pointing finger. It taps beside a
// target, points back and forth at it, drags from one object to another, or
// moves to a target and taps it; each motion repeats until its stop call.
// Targets are followed while they move and the finger hides when one goes.

#include "game/shell/screen.h"
#include "game/tutorial/speakers.h"

namespace kalvor {

class PointerFingerAnimations : public Screen {
 public:
  enum class Motion { None, Click, PointTo, DragAndDrop, PointAndClick };

  // Distance of the finger's tip from the target's centre for the directions.
  static constexpr float kStandOff = 120;

  PointerFingerAnimations(ShellContext context, engine::Node& parent);

  void ShowClickOn(engine::Node& targetTransform, ShowDirection direction,
                   float customFixAmountX = 0, float customFixAmountY = 0);
  void ShowPointTo(engine::Node& targetTransform, ShowDirection direction, float scale = 1,
                   float speed = 1, float customFixAmountX = 0, float customFixAmountY = 0);
  void ShowDragAndDropOn(engine::Node& starTransform, engine::Node& endTransform);
  void ShowPointAndClick(engine::Node& starTransform, engine::Node& endTransform);
  void StopShowClickOn() { StopIf(Motion::Click); }
  void StopShowPointTo() { StopIf(Motion::PointTo); }
  void StopShowDragAndDrop() { StopIf(Motion::DragAndDrop); }
  void StopShowPointAndClick() { StopIf(Motion::PointAndClick); }

  Motion motion() const { return motion_; }
  // What the finger shows (the drag's start), null when it shows nothing; its
  // end; where it stands from its target.
  engine::Node* target() const { return target_.get(); }
  engine::Node* end() const { return end_.get(); }
  engine::Vec2 offset() const { return offset_; }
  bool shown() const;
  engine::Node& finger() const { return *finger_.get(); }
  // The canvas offset of the finger from its target for a direction.
  static engine::Vec2 Offset(ShowDirection direction);

 private:
  void Begin(Motion motion, engine::Node& target, engine::Node* end, engine::Vec2 offset,
             float scale, float speed);
  void StopIf(Motion motion);
  void Stop();
  // Stop without ending the running routine (called from inside it).
  void Hide();
  engine::Routine Run(int generation);
  // Where the finger's pivot stands for a target, or false when it is gone.
  bool Place(const engine::NodeRef& target, engine::Vec2 offset, engine::Vec2& out) const;

  engine::NodeRef finger_;
  engine::NodeRef target_, end_;
  engine::Vec2 offset_;
  float scale_ = 1;
  float speed_ = 1;
  Motion motion_ = Motion::None;
  int generation_ = 0;
  engine::RoutineHandle routine_;
};

}  // namespace kalvor
