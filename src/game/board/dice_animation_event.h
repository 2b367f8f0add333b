#pragma once

// DiceAnimationEvent: the die on the map's interface. SetDiceFace stops the
// idle shake and starts the roll; when the roll reaches its end the face is
// shown and the walk starts. After 8 seconds of rest the die shakes to
// invite a roll.

#include <functional>

#include "engine/loop/loop.h"
#include "engine/loop/owner_token.h"
#include "engine/loop/tween.h"
#include "engine/scene/node.h"

namespace kalvor {

class DiceAnimationEvent {
 public:
  static constexpr double kIdleSeconds = 8.0;
  // The roll animation before its face event.
  static constexpr double kRollSeconds = 0.6;
  static constexpr double kRollFrameSeconds = 0.075;

  DiceAnimationEvent(engine::Loop& loop, const engine::OwnerToken& owner, engine::Node& die,
                     std::function<void()> startMove);

  void SetDiceFace(int faceNumber);
  void ShowDiceFace();
  // Called by ShowDiceFace: starts the walk.
  void StartMove();
  void Update(double seconds);

  int face() const { return face_; }
  bool rolling() const { return rolling_; }
  bool idleShaking() const { return shake_.active(); }
  // "Dice_Face_01" ... "Dice_Face_06": the face animation last played.
  const char* lastFaceAnimation() const;
  static const char* FaceSprite(int face);

 private:
  void StopIdle();
  engine::Routine Roll();

  engine::Loop& loop_;
  const engine::OwnerToken& owner_;
  engine::NodeRef die_;
  engine::Vec2 rest_;
  std::function<void()> startMove_;
  engine::Tween shake_;
  engine::RoutineHandle roll_;
  double idle_ = 0;
  bool idleTimerOn_ = true;
  bool rolling_ = false;
  int face_ = 6;
  int shownFace_ = 6;
};

}  // namespace kalvor
