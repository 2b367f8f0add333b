#include "game/minigames/wakpad/wakpad_timer.h"

#include <algorithm>
#include <cmath>

namespace kalvor {

bool WakpadTimer::Second() {
  _timer += 1;
  return TimeIsUp();
}

void WakpadTimer::AddTime(float seconds) {
  _timer -= seconds;
  if (!colourRunning_) return;
  // Back toward green at the pace of a whole run, for as long as was given.
  backLeft_ = seconds;
}

float WakpadTimer::Fill() const {
  if (_puzzleTime <= 0) return 0;
  return 1 - std::clamp(_timer / _puzzleTime, 0.0f, 1.0f);
}

int WakpadTimer::RemainingSeconds() const {
  return std::max(0, static_cast<int>(std::lround(_puzzleTime - _timer)));
}

void WakpadTimer::StartColourRun() {
  colourPos_ = 0;
  colourRunning_ = true;
  backLeft_ = 0;
  forwardRate_ = _puzzleTime > 0 ? 1 / _puzzleTime : 1;
}

void WakpadTimer::AdvanceColour(double seconds) {
  if (!colourRunning_ || seconds <= 0) return;
  const float pace = _puzzleTime > 0 ? 1 / _puzzleTime : 1;
  if (backLeft_ > 0) {
    const double back = std::min(seconds, backLeft_);
    colourPos_ = std::max(0.0f, colourPos_ - static_cast<float>(back) * pace);
    backLeft_ -= back;
    seconds -= back;
    if (backLeft_ > 0) return;
    // A new run from here toward red over the time still left.
    const float left = _puzzleTime - _timer;
    forwardRate_ = left > 0 ? (1 - colourPos_) / left : 0;
    if (left <= 0) colourPos_ = 1;
  }
  colourPos_ = std::min(1.0f, colourPos_ + static_cast<float>(seconds) * forwardRate_);
}

engine::Color WakpadTimer::currentColor() const {
  return engine::lerp(startingColor, endingColor, colourPos_);
}

}  // namespace kalvor
