/*
 * Feeds the same Advance time to two runs: Countdown, which reports whole seconds and the end, and
 * the ring's colour, which is summed up here in microseconds. Both begin in StartTimer, and
 * timerDecreasing is not cleared again, so one object serves one game.
 */
#include "game/minigames/threeletter/three_letters_ui_effect.h"

#include <algorithm>
#include <utility>

namespace kalvor {

ThreeLetters_UI_Effect::ThreeLetters_UI_Effect(std::function<void()> timeUp, View* view)
    : timeUp_(std::move(timeUp)), view_(view) {
  countdown_.onTick = [this](int secondsLeft) {
    // With 24 seconds left _timer is 8, and the fill is 1 - 8 / 32 = 0.75.
    _timer = _puzzleTime - static_cast<float>(secondsLeft);
    if (view_) view_->ShowRemaining(secondsLeft, 1 - std::clamp(_timer / _puzzleTime, 0.f, 1.f));
  };
  countdown_.onEnd = [this] {
    colorRuns_ = false;
    if (timeUp_) timeUp_();
  };
}

void ThreeLetters_UI_Effect::StartTimer() {
  if (timerDecreasing) return;
  timerDecreasing = true;
  colorRuns_ = true;
  countdown_.Start(_puzzleTime);
  // A pause that came before the start is remembered in pauseTimer and applied here.
  if (pauseTimer) countdown_.Pause(true);
}

void ThreeLetters_UI_Effect::Pause() {
  pauseTimer = true;
  countdown_.Pause(true);
}

void ThreeLetters_UI_Effect::Unpause() {
  pauseTimer = false;
  countdown_.Resume();
}

void ThreeLetters_UI_Effect::Stop() {
  countdown_.Stop();
  colorRuns_ = false;
}

void ThreeLetters_UI_Effect::Advance(double seconds) {
  RunColor(seconds);
  countdown_.Advance(seconds);
}

void ThreeLetters_UI_Effect::RunColor(double seconds) {
  if (!colorRuns_ || pauseTimer) return;
  const engine::Micros whole = engine::toMicros(_puzzleTime);
  if (colorMicros_ >= whole) return;
  // Capped at the full time, so a long frame cannot carry the colour past its end.
  colorMicros_ = std::min(whole, colorMicros_ + engine::toMicros(seconds));
  const float t = whole > 0 ? static_cast<float>(colorMicros_) / static_cast<float>(whole) : 1.f;
  currentColor = engine::lerp(startingColor, endingColor, t);
  if (view_) view_->ShowRingColor(currentColor);
}

}  // namespace kalvor
