/*
 * Counts time down in whole microseconds, which keeps the second boundaries exact. Advance takes
 * each frame's step off remaining_, reports through tellTick when the rounded-up second changes,
 * and fires onEnd at zero.
 */
#include "game/shell/countdown.h"

#include <algorithm>

namespace kalvor {

namespace {
constexpr engine::Micros kSecond = 1'000'000;
}

int Countdown::secondsLeft() const {
  // Rounds up: 1.2 s gives (1200000 + 999999) / 1000000 = 2, and 0 is reached only when nothing is
  // left.
  return static_cast<int>((remaining_ + kSecond - 1) / kSecond);
}

void Countdown::tellTick() {
  const int left = secondsLeft();
  if (left == lastTold_) return;
  lastTold_ = left;
  if (onTick) onTick(left);
}

void Countdown::Start(double seconds) {
  remaining_ = engine::toMicros(seconds);
  elapsed_ = 0;
  pauseAtSecond_ = false;
  lastTold_ = -1;
  state_ = State::Running;
  tellTick();
}

void Countdown::Pause(bool finishSecond) {
  if (state_ != State::Running) return;
  if (finishSecond && remaining_ % kSecond != 0) {
    pauseAtSecond_ = true;
    return;
  }
  state_ = State::Paused;
}

void Countdown::Resume() {
  pauseAtSecond_ = false;
  if (state_ == State::Paused) state_ = State::Running;
}

void Countdown::AddTime(double seconds) {
  if (state_ == State::Idle || state_ == State::Ended) return;
  const engine::Micros change =
      seconds >= 0 ? engine::toMicros(seconds) : -engine::toMicros(-seconds);
  remaining_ = std::clamp<engine::Micros>(remaining_ + change, 0, engine::kMaxMicros);
  tellTick();
}

void Countdown::Stop() {
  state_ = State::Idle;
  pauseAtSecond_ = false;
}

void Countdown::Advance(double seconds) {
  if (state_ != State::Running) return;
  engine::Micros step = engine::toMicros(seconds);
  if (pauseAtSecond_) {
    // Up to the end of the second begun, then hold.
    const engine::Micros toBoundary = remaining_ % kSecond;
    // With 2.3 s left, toBoundary is 0.3 s: a longer step is cut to that and the clock holds at 2.
    if (step >= toBoundary) {
      step = toBoundary;
      pauseAtSecond_ = false;
      state_ = State::Paused;
    }
  }
  step = std::min(step, remaining_);
  remaining_ -= step;
  elapsed_ += step;
  tellTick();
  // onTick may have called Stop, and then onEnd must not fire.
  if (remaining_ == 0 && state_ != State::Idle) {
    // Set before onEnd, so a handler that calls Start leaves the countdown running.
    state_ = State::Ended;
    if (onEnd) onEnd();
  }
}

engine::Loop::Hook Countdown::Ticker() {
  return [this](const engine::Time& time) { Advance(engine::toSeconds(time.deltaMicros)); };
}

}  // namespace kalvor
