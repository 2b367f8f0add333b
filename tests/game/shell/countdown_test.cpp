// The countdown on simulated time, ticked from a frame hook as a screen
// ticks it: whole-second ticks, the end once, pausing (also at the end of the
// second begun), added and taken time, and stopping.

#include "game/shell/countdown.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/loop/loop.h"
#include "engine/loop/owner_token.h"

namespace kalvor {
namespace {

class CountdownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    timer.onTick = [this](int left) { ticks.push_back(left); };
    timer.onEnd = [this] { ++ends; };
    loop.addUpdate(owner, timer.Ticker());
  }
  engine::Loop loop;
  engine::OwnerToken owner;
  Countdown timer;
  std::vector<int> ticks;
  int ends = 0;
};

TEST_F(CountdownTest, TicksEachWholeSecondAndEndsOnce) {
  timer.Start(3);
  EXPECT_EQ(ticks, std::vector<int>{3});
  loop.runFor(1.0);
  EXPECT_EQ(ticks, (std::vector<int>{3, 2}));
  EXPECT_EQ(timer.secondsLeft(), 2);
  loop.runFor(2.0);
  EXPECT_EQ(ticks, (std::vector<int>{3, 2, 1, 0}));
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(timer.ended());
  EXPECT_DOUBLE_EQ(timer.elapsed(), 3.0);
  loop.runFor(5.0);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(ticks.size(), 4u);
}

TEST_F(CountdownTest, PausedTimeDoesNotRun) {
  timer.Start(10);
  loop.runFor(1.5);
  timer.Pause();
  const double left = timer.remaining();
  loop.runFor(20);
  EXPECT_DOUBLE_EQ(timer.remaining(), left);
  EXPECT_EQ(ends, 0);
  timer.Resume();
  loop.runFor(1.0);
  EXPECT_NEAR(timer.remaining(), left - 1.0, 1e-6);
}

TEST_F(CountdownTest, APauseAtTheSecondsEndLetsTheSecondBegunRunOut) {
  timer.Start(5);
  loop.runFor(0.4);
  timer.Pause(/*finishSecond=*/true);
  EXPECT_TRUE(timer.running());
  loop.runFor(3);
  EXPECT_TRUE(timer.paused());
  EXPECT_DOUBLE_EQ(timer.remaining(), 4.0);
  EXPECT_EQ(ticks, (std::vector<int>{5, 4}));
  timer.Resume();
  loop.runFor(4);
  EXPECT_EQ(ends, 1);
}

TEST_F(CountdownTest, AddedAndTakenTime) {
  timer.Start(2);
  loop.runFor(1);
  timer.AddTime(5);
  EXPECT_EQ(timer.secondsLeft(), 6);
  EXPECT_EQ(ticks.back(), 6);
  loop.runFor(5.5);
  EXPECT_EQ(ends, 0);
  // Taking more than is left ends it on the next frame, once.
  timer.AddTime(-100);
  EXPECT_DOUBLE_EQ(timer.remaining(), 0);
  EXPECT_EQ(ends, 0);
  loop.runFrames(2);
  EXPECT_EQ(ends, 1);
}

TEST_F(CountdownTest, StoppedOrUnownedItNeverEnds) {
  timer.Start(1);
  timer.Stop();
  loop.runFor(3);
  EXPECT_EQ(ends, 0);
  // The hook goes with its owner: the countdown stops with its screen.
  timer.Start(1);
  owner.release();
  loop.runFor(3);
  EXPECT_EQ(ends, 0);
  EXPECT_TRUE(timer.running());
}

}  // namespace
}  // namespace kalvor
