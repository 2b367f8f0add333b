#pragma once

// ThreeLetters_UI_Effect: the machine's 32-second countdown. It counts whole
// seconds: a pause holds the time only once the second already begun has run
// out. The ring's colour runs from green to red over the same 32 s and stands
// still while paused. The countdown never gains time and runs once per game.
// Its owner moves it on from a frame hook (Advance), so it stands still
// whenever the board does.

#include <functional>

#include "engine/loop/time.h"
#include "engine/scene/geometry.h"
#include "game/shell/countdown.h"

namespace kalvor {

class ThreeLetters_UI_Effect {
 public:
  static constexpr float kPuzzleTime = 32;

  // What the board shows of the countdown (the default shows nothing).
  class View {
   public:
    virtual ~View() = default;
    // Seconds left and the ring's fill to move to (over 0.75 s).
    virtual void ShowRemaining(int /*seconds*/, float /*fill*/) {}
    virtual void ShowRingColor(engine::Color /*color*/) {}
  };

  ThreeLetters_UI_Effect(std::function<void()> timeUp, View* view = nullptr);
  ThreeLetters_UI_Effect(const ThreeLetters_UI_Effect&) = delete;
  ThreeLetters_UI_Effect& operator=(const ThreeLetters_UI_Effect&) = delete;

  // Starts the countdown and the colour run; a second call does nothing.
  void StartTimer();
  void Pause();
  void Unpause();
  // The game is over: no more seconds, no time-up call.
  void Stop();
  // The frame's time.
  void Advance(double seconds);

  int RemainingSeconds() const { return static_cast<int>(_puzzleTime - _timer); }
  bool running() const { return countdown_.running() || countdown_.paused(); }

  float _timer = 0;
  float _puzzleTime = kPuzzleTime;
  bool timerDecreasing = false;
  bool pauseTimer = false;
  engine::Color startingColor{0, 1, 0, 1};
  engine::Color endingColor{1, 0, 0, 1};
  engine::Color currentColor{0, 1, 0, 1};

 private:
  void RunColor(double seconds);

  std::function<void()> timeUp_;
  View* view_;
  Countdown countdown_;
  engine::Micros colorMicros_ = 0;
  bool colorRuns_ = false;
};

}  // namespace kalvor
