/*
 * Checks how ChanceHandler turns one unit draw into a choice: the draw is scaled by the sum of the
 * weights, and the first choice whose running total reaches it runs its callback. Scripted draws
 * hit the boundaries exactly, a seeded source checks the long-run share, and the remaining cases
 * cover empty lists, zero weights and a platform without a random source.
 */
#include "game/rewards/chance_handler.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "engine/random.h"
#include "engine/services.h"
#include "game/core/platform.h"

namespace kalvor {
namespace {

// Hands out the given unit draws, to hit the boundaries exactly.
class ScriptedRandom final : public engine::Random {
 public:
  explicit ScriptedRandom(std::deque<double> units) : units_(std::move(units)) {}
  int range(int lo, int) override { return lo; }
  // Each call uses up one scripted value. Calling front() on an empty deque is undefined, so a
  // script needs as many values as the code draws.
  double unit() override {
    const double u = units_.front();
    units_.pop_front();
    return u;
  }

 private:
  std::deque<double> units_;
};

// Which choice a draw of `u` runs; -1 when none.
int drawWith(const std::vector<double>& ratios, double u) {
  ScriptedRandom random({u});
  int chosen = -1;
  std::vector<ChancePercentage> choices;
  for (size_t i = 0; i < ratios.size(); ++i) {
    // The index is captured by value, so each callback reports its own position, while chosen is
    // shared by reference.
    choices.emplace_back([&chosen, i] { chosen = static_cast<int>(i); }, ratios[i]);
  }
  ChanceHandler(std::move(choices), &random).Execute();
  return chosen;
}

struct DrawCase {
  std::vector<double> ratios;
  double u;
  int chosen;
};

class ChanceBoundaryTest : public ::testing::TestWithParam<DrawCase> {};

TEST_P(ChanceBoundaryTest, PicksTheFirstChoiceWhoseRunningTotalReachesTheDraw) {
  const auto& c = GetParam();
  EXPECT_EQ(drawWith(c.ratios, c.u), c.chosen);
}

// With weights 23, 23, 23, 23, 5, 3 the sum is 100: a draw of 0.97 gives 97, which the fifth
// running total just reaches (index 4), and 0.975 passes it to index 5.
INSTANTIATE_TEST_SUITE_P(
    Draws, ChanceBoundaryTest,
    ::testing::Values(DrawCase{{70, 30}, 0.0, 0},        // x = 0
                      DrawCase{{70, 30}, 0.5, 0},        // x = 50
                      DrawCase{{70, 30}, 0.7, 0},        // x = 70 exactly: the first
                      DrawCase{{70, 30}, 0.7000001, 1},  // just above 70
                      DrawCase{{70, 30}, 0.9999999, 1}, DrawCase{{3, 1}, 0.75, 0},  // x = 3 exactly
                      DrawCase{{0, 5}, 0.0, 0},  // zero weight still wins a zero draw
                      DrawCase{{0, 5}, 0.1, 1},
                      DrawCase{{1, 0, 1}, 0.5, 0},  // x = 1: running total 1 reached
                      DrawCase{{1, 0, 1}, 0.6, 2},  // the zero weight in the middle is skipped
                      DrawCase{{23, 23, 23, 23, 5, 3}, 0.92, 3},
                      DrawCase{{23, 23, 23, 23, 5, 3}, 0.97, 4},
                      DrawCase{{23, 23, 23, 23, 5, 3}, 0.975, 5}));

TEST(ChanceHandlerTest, EmptyListRunsNothingAndDrawsNothing) {
  ScriptedRandom random({});
  ChanceHandler handler({}, &random);
  handler.Execute();  // would fail to draw from the empty script
  EXPECT_EQ(handler.RatioSum(), 0);
}

// The sum is 0, so the scaled draw is 0 and the first running total, also 0, already reaches it.
TEST(ChanceHandlerTest, AllZeroWeightsPickTheFirst) { EXPECT_EQ(drawWith({0, 0}, 0.4), 0); }

TEST(ChanceHandlerTest, RatioSumAddsEveryWeight) {
  ChanceHandler handler({{[] {}, 70}, {[] {}, 30}, {[] {}, 2.5}});
  EXPECT_DOUBLE_EQ(handler.RatioSum(), 102.5);
}

TEST(ChanceHandlerTest, DrawsFromThePlatformRandomByDefault) {
  engine::SeededRandom random(99);
  engine::Services services;
  services.random = &random;
  setPlatform(services);
  int first = 0;
  const int draws = 20000;
  ChanceHandler handler({{[&] { ++first; }, 70}, {[] {}, 30}});
  for (int i = 0; i < draws; ++i) handler.Execute();
  // The platform points at the local random source, so it is cleared before that object goes out
  // of scope.
  setPlatform(engine::Services{});
  EXPECT_NEAR(static_cast<double>(first) / draws, 0.70, 0.015);
}

TEST(ChanceHandlerTest, WithoutRandomSourceNothingRuns) {
  setPlatform(engine::Services{});
  bool ran = false;
  ChanceHandler({{[&] { ran = true; }, 1}}).Execute();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace kalvor
