#include "game/minigames/threeletter/three_letters_ui_effect.h"

#include <algorithm>
#include <utility>

namespace kalvor {

ThreeLetters_UI_Effect::ThreeLetters_UI_Effect(engine::Loop& loop, std::function<void()> timeUp,
                                               View* view)
    : loop_(loop), timeUp_(std::move(timeUp)), view_(view) {
  loop_.addUpdate(owner_, [this](const engine::Time& time) { RunColor(time); });
}

void ThreeLetters_UI_Effect::StartTimer() {
  colorRuns_ = true;
  if (timerDecreasing) return;
  timerDecreasing = true;
  if (view_) view_->ShowRemaining(RemainingSeconds(), 1);
  countdown_ = loop_.start(Countdown(), owner_);
}

void ThreeLetters_UI_Effect::Pause() { pauseTimer = true; }
void ThreeLetters_UI_Effect::Unpause() { pauseTimer = false; }

void ThreeLetters_UI_Effect::Stop() {
  countdown_.stop();
  colorRuns_ = false;
}

void ThreeLetters_UI_Effect::RunColor(const engine::Time& time) {
  if (!colorRuns_ || pauseTimer) return;
  const engine::Micros whole = engine::toMicros(_puzzleTime);
  if (colorMicros_ >= whole) return;
  colorMicros_ = std::min(whole, colorMicros_ + time.deltaMicros);
  const float t = whole > 0 ? static_cast<float>(colorMicros_) / static_cast<float>(whole) : 1.f;
  currentColor = engine::lerp(startingColor, endingColor, t);
  if (view_) view_->ShowRingColor(currentColor);
}

engine::Routine ThreeLetters_UI_Effect::Countdown() {
  while (_timer < _puzzleTime) {
    while (pauseTimer) co_await engine::NextFrame{};
    co_await engine::Wait{kSecond};
    _timer += 1;
    if (view_)
      view_->ShowRemaining(RemainingSeconds(), 1 - std::clamp(_timer / _puzzleTime, 0.f, 1.f));
  }
  colorRuns_ = false;
  if (timeUp_) timeUp_();
}

}  // namespace kalvor
