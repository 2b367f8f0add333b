/*
 * Checks the loop's clock: how seconds become whole microseconds, how runFor and runUntil count
 * frames, and on which frame a timed wait ends. The plain tests step a Loop and read its time. The
 * table test starts a routine that stores the frame where its wait ended, then compares that with
 * the expected frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/loop/loop.h"

namespace kalvor::engine {
namespace {

TEST(LoopTime, StepCountsFramesAndMicroseconds) {
  Loop loop;
  EXPECT_EQ(loop.time().frame, 0);
  loop.step(kFrame60);
  EXPECT_EQ(loop.time().frame, 1);
  EXPECT_EQ(loop.time().deltaMicros, 16667);
  EXPECT_NEAR(loop.time().delta(), 1.0 / 60, 1e-6);
  loop.step(kFrame60);
  // Two frames are 33333.3 microseconds, which rounds to 33333. Adding two rounded deltas of 16667
  // would give 33334.
  EXPECT_EQ(loop.time().elapsedMicros, 33333);  // the total is rounded, not each frame
  loop.step(-1);                                // a negative frame counts as nothing
  EXPECT_EQ(loop.time().deltaMicros, 0);
  EXPECT_EQ(loop.time().elapsedMicros, 33333);
  for (double bad : {std::numeric_limits<double>::infinity(), std::nan("")}) {
    loop.step(bad);  // nor does a frame time that is not a number of seconds
    EXPECT_EQ(loop.time().deltaMicros, 0);
  }
  loop.step(kFrame60);
  // Only the three real frames count towards the total; the negative, infinite and NaN ones added
  // nothing.
  EXPECT_EQ(loop.time().elapsedMicros, 50000);
}

// The conversion turns infinity into the largest span, while step treats an infinite frame time as
// zero.
TEST(LoopTime, HugeSpansAreClampedNotWrapped) {
  EXPECT_EQ(toMicros(std::numeric_limits<double>::infinity()), kMaxMicros);
  EXPECT_EQ(toMicros(1e300), kMaxMicros);
  EXPECT_EQ(toMicros(std::nan("")), 0);
  EXPECT_EQ(toMicros(2.5), 2500000);
}

TEST(LoopTime, OneSecondAtSixtyFramesIsSixtyFrames) {
  Loop loop;
  EXPECT_EQ(loop.runFor(1.0), 60);
  EXPECT_EQ(loop.time().frame, 60);
  EXPECT_EQ(loop.time().elapsedMicros, 1000000);
  EXPECT_EQ(loop.runFor(0.5), 30);
}

TEST(LoopTime, RunUntilStopsWhenTheConditionHolds) {
  Loop loop;
  EXPECT_TRUE(loop.runUntil([&] { return loop.time().frame == 5; }));
  EXPECT_EQ(loop.time().frame, 5);
  // The second argument limits the frames: after 3 it gives up and returns false, so the count
  // goes from 5 to 8.
  EXPECT_FALSE(loop.runUntil([] { return false; }, 3));
  EXPECT_EQ(loop.time().frame, 8);
}

Routine waitThenMark(double seconds, std::int64_t* frameOut, const Loop* loop) {
  co_await Wait{seconds};
  *frameOut = loop->time().frame;
}

struct WaitCase {
  double seconds;
  double frame;
  std::int64_t endFrame;
};

class WaitFrames : public ::testing::TestWithParam<WaitCase> {};

// A wait ends on the first frame whose running time reaches its end, never a
// frame late from adding up floats.
TEST_P(WaitFrames, EndsOnTheFirstFrameThatReachesIt) {
  const WaitCase c = GetParam();
  Loop loop;
  // Stays -1 if the wait never ends, which is what the endless rows expect.
  std::int64_t ended = -1;
  loop.start(waitThenMark(c.seconds, &ended, &loop));
  // The five extra frames let a late wait record its wrong frame instead of just staying at -1.
  loop.runFrames(static_cast<int>(c.endFrame) + 5, c.frame);
  EXPECT_EQ(ended, c.endFrame);
}

// The expected frame is the wait divided by the frame time, rounded up, and at least 1: 0.7 s at
// 30 frames a second is 21, and zero or negative waits still take one frame.
INSTANTIATE_TEST_SUITE_P(Table, WaitFrames,
                         ::testing::Values(WaitCase{1.0, kFrame60, 60}, WaitCase{0.5, kFrame60, 30},
                                           WaitCase{0.25, kFrame60, 15}, WaitCase{0.0, kFrame60, 1},
                                           WaitCase{-2.0, kFrame60, 1}, WaitCase{0.3, 0.1, 3},
                                           WaitCase{0.7, 1.0 / 30, 21}, WaitCase{2.0, 0.25, 8},
                                           WaitCase{0.01, kFrame60, 1},
                                           // Endless waits never end (-1: not
                                           // within the frames run).
                                           WaitCase{1e300, kFrame60, -1},
                                           WaitCase{std::numeric_limits<double>::infinity(),
                                                    kFrame60, -1}));

}  // namespace
}  // namespace kalvor::engine
