#pragma once

// One choice of a weighted draw: what to do, and its relative weight.

#include <functional>
#include <utility>

namespace kalvor {

struct ChancePercentage {
  ChancePercentage(std::function<void()> func, double ratio)
      : Func(std::move(func)), Ratio(ratio) {}

  std::function<void()> Func;
  double Ratio = 0;  // any non-negative weight; weights need not add up to 100
};

}  // namespace kalvor
