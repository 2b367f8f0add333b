#pragma once

// The Wakpad countdown's numbers: elapsed seconds against the game's time
// limit, the ring's fill and the remaining seconds it shows, and the ring's
// colour run from green to red (run back on added time). No clock of its own:
// the board tells it when a second has passed and how much frame time went by.

#include "engine/scene/geometry.h"

namespace kalvor {

class WakpadTimer {
 public:
  static constexpr engine::Color startingColor{0, 1, 0, 1};
  static constexpr engine::Color endingColor{1, 0, 0, 1};

  explicit WakpadTimer(float puzzleTime = 0) : _puzzleTime(puzzleTime) {}

  // One second of the countdown: _timer += 1. True when the time has run out.
  bool Second();
  bool TimeIsUp() const { return _timer >= _puzzleTime; }
  // Seconds given back: _timer may go below 0, the ring then shows full.
  void AddTime(float seconds);
  // The ring's share of time left: 1 - clamp(_timer / _puzzleTime, 0, 1).
  float Fill() const;
  // _puzzleTime - _timer, the number the ring shows (more than the limit
  // after enough added time; never below 0).
  int RemainingSeconds() const;

  // The colour run: from green toward red over the whole limit.
  void StartColourRun();
  // Frame time for the colour run.
  void AdvanceColour(double seconds);
  engine::Color currentColor() const;
  // 0 green ... 1 red.
  float colourPosition() const { return colourPos_; }

  float _timer = 0;  // elapsed seconds
  float _puzzleTime = 0;
  bool timerDecreasing = false;

 private:
  float colourPos_ = 0;
  bool colourRunning_ = false;
  double backLeft_ = 0;    // seconds of running back toward green still to go
  float forwardRate_ = 0;  // colour per second toward red
};

}  // namespace kalvor
