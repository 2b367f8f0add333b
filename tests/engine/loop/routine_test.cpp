/*
 * Drives coroutine routines through a Loop and checks when they start, resume, wait, nest, stop
 * and get freed. Small coroutines write to a shared string log, and most tests compare that log
 * with the exact order of events they expect. A routine first runs inside loop.start, then goes on
 * when loop.step or loop.runFrames advances the frame, while its handle tells whether it is still
 * running. Stops come from the handle, an owner, the whole runner or the loop's end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "engine/loop/loop.h"
#include "engine/scene/node.h"

namespace kalvor::engine {
namespace {

using Log = std::vector<std::string>;

// Notes in the log when the frame holding it is freed.
struct FreedMark {
  Log* log;
  std::string text;
  // Runs when the coroutine's locals are destroyed, so a normal end, a throw and a stop in the
  // middle of a wait all leave this entry.
  ~FreedMark() { log->push_back(text); }
};

// Logs one entry per frame and then an end entry one frame after the last. Count 2 gives a0 at
// start, then a1, then "a end"; count 0 never suspends. The name is taken by value so the
// coroutine frame keeps its own copy across frames.
Routine steps(std::string name, int count, Log* log) {
  for (int i = 0; i < count; ++i) {
    log->push_back(name + std::to_string(i));
    co_await NextFrame{};
  }
  log->push_back(name + " end");
}

class RoutineTest : public ::testing::Test {
 protected:
  Loop loop;
  Log log;
};

TEST_F(RoutineTest, RunsSynchronouslyUpToTheFirstSuspension) {
  RoutineHandle h = loop.start(steps("a", 2, &log));
  EXPECT_EQ(log, (Log{"a0"}));
  EXPECT_TRUE(h.running());
  loop.step(kFrame60);
  EXPECT_EQ(log, (Log{"a0", "a1"}));
  loop.step(kFrame60);
  EXPECT_EQ(log, (Log{"a0", "a1", "a end"}));
  EXPECT_FALSE(h.running());
  EXPECT_EQ(loop.routines().runningCount(), 0);
}

TEST_F(RoutineTest, ARoutineWithoutSuspensionEndsAtStart) {
  RoutineHandle h = loop.start(steps("a", 0, &log));
  EXPECT_EQ(log, (Log{"a end"}));
  EXPECT_FALSE(h.running());
}

TEST_F(RoutineTest, ResumesInStartOrder) {
  loop.start(steps("a", 2, &log));
  loop.start(steps("b", 2, &log));
  loop.runFrames(2);
  // Entries interleave because each frame resumes a before b, and both write one entry per frame.
  EXPECT_EQ(log, (Log{"a0", "b0", "a1", "b1", "a end", "b end"}));
}

Routine untilFlag(const bool* flag, Log* log, const Loop* loop) {
  // The lambda copies the pointer, not the flag, so every check reads the flag's present value.
  co_await Until{[flag] { return *flag; }};
  log->push_back("until@" + std::to_string(loop->time().frame));
}

Routine countingUntil(const bool* flag, int* checks, Log* log) {
  co_await Until{[flag, checks] {
    ++*checks;
    return *flag;
  }};
  log->push_back("done");
}

TEST_F(RoutineTest, UntilGoesOnAtOnceWhenTrueElseChecksOncePerFrame) {
  bool flag = true;
  loop.start(untilFlag(&flag, &log, &loop));
  // Frame 0 shows that it went on inside start, before any step.
  EXPECT_EQ(log, (Log{"until@0"}));

  log.clear();
  flag = false;
  int checks = 0;
  loop.start(countingUntil(&flag, &checks, &log));
  // One check happens inside start. Three frames add one each, giving 4, and the frame that sees
  // the flag set makes the fifth.
  EXPECT_EQ(checks, 1);
  loop.runFrames(3);
  EXPECT_EQ(checks, 4);
  flag = true;
  loop.step(kFrame60);
  EXPECT_EQ(checks, 5);
  EXPECT_EQ(log, (Log{"done"}));
}

Routine inner(Log* log) {
  FreedMark mark{log, "inner freed"};
  log->push_back("inner start");
  co_await Wait{0.1};
  log->push_back("inner end");
}

Routine outer(Log* log, const Loop* loop) {
  FreedMark mark{log, "outer freed"};
  log->push_back("outer start");
  // The inner frame is already freed when the outer logs its next line, so "inner freed" comes
  // before "outer after inner".
  co_await inner(log);
  log->push_back("outer after inner @" + std::to_string(loop->time().frame));
  co_await NextFrame{};
  log->push_back("outer end");
}

TEST_F(RoutineTest, AwaitedRoutineRunsInsideAndTheOuterGoesOnInTheSameFrame) {
  loop.start(outer(&log, &loop));
  EXPECT_EQ(log, (Log{"outer start", "inner start"}));
  loop.runFrames(6);  // 0.1 s = 6 frames
  EXPECT_EQ(
      log, (Log{"outer start", "inner start", "inner end", "inner freed", "outer after inner @6"}));
  loop.step(kFrame60);
  EXPECT_EQ(log.back(), "outer freed");
}

TEST_F(RoutineTest, StoppingTheOuterStopsTheAwaitedInner) {
  RoutineHandle h = loop.start(outer(&log, &loop));
  loop.runFrames(2);
  h.stop();
  EXPECT_FALSE(h.running());
  // The bodies are not resumed, so neither "inner end" nor "outer end" appears. Only the locals
  // are destroyed, the inner's before the outer's.
  EXPECT_EQ(log, (Log{"outer start", "inner start", "inner freed", "outer freed"}));
  loop.runFrames(10);
  EXPECT_EQ(log.size(), 4u);
  h.stop();  // stopping twice is harmless
}

TEST_F(RoutineTest, StopAllOwnerAndTokenRelease) {
  OwnerToken a;
  OwnerToken b;
  RoutineHandle ha = loop.start(steps("a", 10, &log), a);
  RoutineHandle hb = loop.start(steps("b", 10, &log), b);
  RoutineHandle hc = loop.start(steps("c", 10, &log));
  // Only routines started with this token stop. The one started without an owner goes on until
  // stopAll.
  loop.routines().stopOwner(a);
  EXPECT_FALSE(ha.running());
  EXPECT_TRUE(hb.running());
  b.release();
  EXPECT_FALSE(hb.running());  // at once, although the frame is freed later
  log.clear();
  loop.step(kFrame60);
  EXPECT_EQ(log, (Log{"c1"}));
  loop.routines().stopAll();
  EXPECT_FALSE(hc.running());
  EXPECT_EQ(loop.routines().runningCount(), 0);
}

TEST_F(RoutineTest, OwnerDestructionStopsItsRoutines) {
  auto owner = std::make_unique<OwnerToken>();
  RoutineHandle h = loop.start(steps("a", 10, &log), *owner);
  owner.reset();
  // Drops the a0 written during start, so that anything found later must come from a resumed
  // routine.
  log.clear();
  loop.runFrames(3);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(h.running());
  // A routine for an owner that is already gone never runs.
  OwnerToken gone;
  gone.release();
  // Not even the part before the first suspension runs, which is why the log stays empty.
  EXPECT_FALSE(loop.start(steps("x", 1, &log), gone).running());
  EXPECT_TRUE(log.empty());
}

// Destroying a node also ends the routines of its descendants: the grandchild's stops with the
// child's, and only the root's is left to log.
TEST_F(RoutineTest, DestroyingTheOwnerNodeStopsItsRoutines) {
  Node root("root");
  Node& child = root.createChild("child");
  Node& grandchild = child.createChild("grandchild");
  loop.start(steps("child", 10, &log), child);
  loop.start(steps("grand", 10, &log), grandchild);
  loop.start(steps("root", 10, &log), root);
  child.destroy();
  log.clear();
  loop.step(kFrame60);
  EXPECT_EQ(log, (Log{"root1"}));
}

Routine stopsItself(RoutineHandle* self, Log* log) {
  FreedMark mark{log, "freed"};
  // The handle is assigned only after start returns, so the routine must suspend once before it
  // can use self.
  co_await NextFrame{};
  self->stop();
  log->push_back("still running until it suspends");
  co_await NextFrame{};
  log->push_back("never");
}

TEST_F(RoutineTest, ARoutineMayStopItself) {
  auto self = std::make_unique<RoutineHandle>();
  *self = loop.start(stopsItself(self.get(), &log));
  loop.runFrames(3);
  EXPECT_EQ(log, (Log{"still running until it suspends", "freed"}));
}

Routine awaitsHandle(RoutineHandle other, Log* log, const Loop* loop) {
  co_await other;
  log->push_back("other ended @" + std::to_string(loop->time().frame));
}

TEST_F(RoutineTest, AwaitingAHandleWaitsForThatRoutine) {
  RoutineHandle a = loop.start(steps("a", 2, &log));
  loop.start(awaitsHandle(a, &log, &loop));
  loop.runFrames(4);
  // "a" ends in frame 2 and was started first, so the waiter, checked after
  // it in the same routine phase, goes on in frame 2 too.
  EXPECT_EQ(log, (Log{"a0", "a1", "a end", "other ended @2"}));
}

Routine throws(Log* log) {
  FreedMark mark{log, "freed"};
  co_await NextFrame{};
  throw std::runtime_error("bad content");
}

Routine awaitsThrowing(Log* log) {
  co_await throws(log);
  log->push_back("never after a throw");
}

TEST_F(RoutineTest, AThrowIsLoggedAndStopsTheRoutine) {
  log::Capture capture;
  RoutineHandle h = loop.start(awaitsThrowing(&log));
  loop.runFrames(2);
  EXPECT_FALSE(h.running());
  // The throw frees the inner routine's locals and also ends the routine awaiting it, so the line
  // after that co_await is not reached.
  EXPECT_EQ(log, (Log{"freed"}));
  EXPECT_TRUE(capture.contains("bad content"));
}

Routine startsAnother(Loop* loop, Log* log) {
  log->push_back("first");
  loop->start(steps("nested", 1, log));
  co_await NextFrame{};
  log->push_back("first end");
}

Routine framesOf(Log* log, const Loop* loop) {
  log->push_back(std::to_string(loop->time().frame));
  co_await NextFrame{};
  log->push_back(std::to_string(loop->time().frame));
}

TEST_F(RoutineTest, ARoutineStartedInAnUpdateHookGoesOnInTheNextFrame) {
  OwnerToken owner;
  bool started = false;
  loop.addUpdate(owner, [&](const Time&) {
    // The hook runs every frame; the exchange lets only its first call start the routine.
    if (!std::exchange(started, true)) loop.start(framesOf(&log, &loop));
  });
  loop.runFrames(3);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(std::stoi(log[1]), std::stoi(log[0]) + 1);
}

TEST_F(RoutineTest, StartingFromInsideARoutineRunsAtOnce) {
  loop.start(startsAnother(&loop, &log));
  EXPECT_EQ(log, (Log{"first", "nested0"}));
  loop.step(kFrame60);
  // The outer routine resumes first because it was started first, although the nested one reached
  // its suspension earlier.
  EXPECT_EQ(log, (Log{"first", "nested0", "first end", "nested end"}));
}

TEST_F(RoutineTest, EmptyRoutineGivesAStoppedHandle) {
  RoutineHandle h = loop.start(Routine{});
  EXPECT_FALSE(h.running());
  // An empty routine gets id 0, and stopping a handle that was never given a routine does nothing.
  EXPECT_EQ(h.id(), 0u);
  RoutineHandle none;
  EXPECT_FALSE(none.running());
  none.stop();
}

// The loop goes out of scope while the routine still waits. Its frame is freed without reaching
// "inner end", and the handle left behind reads as stopped.
TEST(RoutineLifetime, HandlesOutliveTheRunner) {
  Log log;
  RoutineHandle h;
  {
    Loop loop;
    h = loop.start(inner(&log));
  }
  EXPECT_EQ(log, (Log{"inner start", "inner freed"}));
  EXPECT_FALSE(h.running());
  h.stop();
}

}  // namespace
}  // namespace kalvor::engine
