#pragma once

#include <chrono>

namespace kalvor::engine {

using WallTime = std::chrono::system_clock::time_point;

// Wall-clock dates (notification times, server countdowns). Game logic never
// reads the system clock directly, so tests can set the date.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual WallTime now() const = 0;
};

class SystemClock final : public Clock {
 public:
  WallTime now() const override { return std::chrono::system_clock::now(); }
};

class ManualClock final : public Clock {
 public:
  explicit ManualClock(WallTime start = WallTime{}) : now_(start) {}
  WallTime now() const override { return now_; }
  void set(WallTime t) { now_ = t; }
  void advance(std::chrono::system_clock::duration d) { now_ += d; }

 private:
  WallTime now_;
};

}  // namespace kalvor::engine
