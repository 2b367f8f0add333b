#pragma once

// A random source that plays back a script and records every draw asked of
// it, so that tests can pin the exact sequence of draws a replay depends on.

#include <deque>
#include <utility>
#include <vector>

#include "engine/random.h"

namespace kalvor::test {

class ScriptedRandom final : public engine::Random {
 public:
  explicit ScriptedRandom(std::deque<int> script = {}) : script_(std::move(script)) {}

  void Script(std::deque<int> script) { script_ = std::move(script); }

  // Returns the next scripted value (lo once the script is used up). A value
  // outside [lo, hi) is a fault of the test or of the caller: noted in `faults`.
  int range(int lo, int hi) override {
    draws.emplace_back(lo, hi);
    if (script_.empty()) {
      ++faults;
      return lo;
    }
    const int value = script_.front();
    script_.pop_front();
    if (value < lo || value >= hi) ++faults;
    return value;
  }
  double unit() override { return 0.0; }

  bool ScriptUsedUp() const { return script_.empty(); }

  std::vector<std::pair<int, int>> draws;  // (lo, hi) of each draw, in order
  int faults = 0;

 private:
  std::deque<int> script_;
};

}  // namespace kalvor::test
