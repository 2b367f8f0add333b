/*
 * Takes one die node through rolling, resting and shaking. SetDiceFace starts the Roll routine,
 * which swaps sprites until its time is up and calls ShowDiceFace; that runs the startMove
 * callback and restarts the rest count that Update advances. The node is tested before each use,
 * so a missing die loses its pictures but the walk still starts.
 */
#include "game/board/dice_animation_event.h"

#include "engine/loop/tweener.h"

namespace kalvor {

namespace {
constexpr const char* kFaceSprites[] = {"Dice_1", "Dice_2", "Dice_3", "Dice_4", "Dice_5", "Dice_6"};
constexpr const char* kFaceAnimations[] = {"Dice_Face_01", "Dice_Face_02", "Dice_Face_03",
                                           "Dice_Face_04", "Dice_Face_05", "Dice_Face_06"};
// Faces 1 to 5 give 0 to 4; 6 and any value out of range give 5, so the arrays are not read past
// their ends.
int faceIndex(int face) { return face >= 1 && face <= 5 ? face - 1 : 5; }
}  // namespace

const char* DiceAnimationEvent::FaceSprite(int face) { return kFaceSprites[faceIndex(face)]; }
const char* DiceAnimationEvent::lastFaceAnimation() const {
  return kFaceAnimations[faceIndex(shownFace_)];
}

DiceAnimationEvent::DiceAnimationEvent(engine::Loop& loop, const engine::OwnerToken& owner,
                                       engine::Node& die, std::function<void()> startMove)
    : loop_(loop),
      owner_(owner),
      die_(&die),
      rest_(die.position()),
      startMove_(std::move(startMove)) {}

// A shake killed midway can leave the die off its place, hence the return to the position taken in
// the constructor.
void DiceAnimationEvent::StopIdle() {
  shake_.kill();
  if (engine::Node* d = die_.get()) {
    d->setPosition(rest_);
    d->setRotation(0);
  }
}

void DiceAnimationEvent::SetDiceFace(int faceNumber) {
  StopIdle();
  face_ = faceNumber;
  // "StartRoll"
  rolling_ = true;
  idleTimerOn_ = false;
  roll_ = loop_.start(Roll(), owner_);
}

engine::Routine DiceAnimationEvent::Roll() {
  // Tumbles through the faces, then lands on the one drawn.
  int shown = face_;
  double elapsed = 0;
  while (elapsed < kRollSeconds) {
    // Wraps after six: 5 gives 6, 6 gives 1. The first picture is thus the face after the drawn
    // one.
    shown = shown % 6 + 1;
    if (engine::Node* d = die_.get()) {
      if (auto* s = d->sprite()) s->asset = FaceSprite(shown);
      d->setRotation(static_cast<float>(elapsed / kRollSeconds * 720.0));
    }
    co_await engine::Wait{kRollFrameSeconds};
    elapsed += kRollFrameSeconds;
  }
  ShowDiceFace();
}

void DiceAnimationEvent::ShowDiceFace() {
  idleTimerOn_ = false;
  rolling_ = false;
  shownFace_ = face_;
  if (engine::Node* d = die_.get()) {
    d->setRotation(0);
    if (auto* s = d->sprite()) s->asset = FaceSprite(face_);
  }
  StartMove();
  idle_ = 0;
  idleTimerOn_ = true;
}

void DiceAnimationEvent::StartMove() {
  if (startMove_) startMove_();
}

void DiceAnimationEvent::Update(double seconds) {
  if (!idleTimerOn_ || rolling_) return;
  idle_ += seconds;
  // The small margin absorbs rounding in the summed frame times, so the shake is not a frame late.
  if (idle_ + 1e-9 < kIdleSeconds || shake_.active()) return;
  engine::Node* d = die_.get();
  if (!d) return;
  // The looping shake goes back to rest at the end of each round.
  shake_ = loop_.tweens().shakePosition(*d, 0.8, {12, 12}).setLoops(-1).setOwner(owner_);
}

}  // namespace kalvor
