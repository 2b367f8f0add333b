#pragma once

// Countdown: seconds running down on the game's simulated time (Wakpad's and
// ThreeLetter's clocks, an event's time left, the magic machine). It does not
// read a clock or register itself: its owner ticks it from a frame hook,
//   addUpdate(timer_.Ticker());
// so it advances only while its screen runs (a board that left or is paused
// ticks nothing) and stops with the screen that holds it.

#include <functional>

#include "engine/loop/loop.h"
#include "engine/loop/time.h"

namespace kalvor {

class Countdown {
 public:
  // Called with the whole seconds left (rounded up) each time that number
  // changes, and once on Start; the display shows it.
  std::function<void(int secondsLeft)> onTick;
  // Called once when the time runs out.
  std::function<void()> onEnd;

  Countdown() = default;
  Countdown(const Countdown&) = delete;
  Countdown& operator=(const Countdown&) = delete;

  // Starts (or starts over) with `seconds` to go, running.
  void Start(double seconds);
  // Holds the time. With `finishSecond` the second already begun still runs
  // out first (ThreeLetter counts whole seconds).
  void Pause(bool finishSecond = false);
  void Resume();
  // More time (negative: less; it cannot go below nothing left, and taking
  // the rest ends the countdown on the next tick).
  void AddTime(double seconds);
  // Stops without the end callback.
  void Stop();

  // Moves the time on by `seconds` (the frame's delta); the callbacks run here.
  void Advance(double seconds);
  // A frame hook that advances this countdown; the countdown must outlive it
  // (own both in the same screen).
  engine::Loop::Hook Ticker();

  bool running() const { return state_ == State::Running; }
  bool paused() const { return state_ == State::Paused; }
  bool ended() const { return state_ == State::Ended; }
  double remaining() const { return engine::toSeconds(remaining_); }
  int secondsLeft() const;
  // Seconds run since Start (pauses not counted; added time not undone).
  double elapsed() const { return engine::toSeconds(elapsed_); }

 private:
  enum class State { Idle, Running, Paused, Ended };
  void tellTick();

  State state_ = State::Idle;
  engine::Micros remaining_ = 0;
  engine::Micros elapsed_ = 0;
  bool pauseAtSecond_ = false;
  int lastTold_ = -1;
};

}  // namespace kalvor
