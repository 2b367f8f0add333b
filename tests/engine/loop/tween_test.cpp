/*
 * Runs tweens, sequences and ease curves through a Loop and checks the values they write to nodes
 * or setters at chosen times. Most tests create a tween from the fixture's Tweener, advance the
 * loop in steps of 0.1 s, and compare positions, scales or alphas halfway and at the end. Others
 * check what ends a tween early: a kill, a destroyed node, a gone owner, a throwing setter or the
 * end of the Tweener itself. Callbacks and logs show what was called and in which order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/loop/loop.h"
#include "engine/random.h"
#include "engine/scene/node.h"

namespace kalvor::engine {
namespace {

// Slack for values partway through a tween. Final values are mostly compared exactly, because a
// finished tween must land on its target.
constexpr float kTol = 1e-4f;

class TweenTest : public ::testing::Test {
 protected:
  // Steps of 0.1 s make chosen times exact.
  void run(double seconds) { loop.runFor(seconds, 0.1); }

  // A fixed seed keeps the shakes the same from run to run. It is declared before the loop, which
  // is given its address.
  SeededRandom random{7};
  Loop loop{nullptr, &random};
  Tweener& tweens = loop.tweens();
  Node root{"root"};
  Node& node = root.createChild("node");
};

TEST_F(TweenTest, MoveReachesChosenValuesAndCompletesOnce) {
  node.setPosition({0, 0});
  int completed = 0;
  Tween t = tweens.moveLocal(node, {10, -4}, 1.0).onComplete([&] { ++completed; });
  run(0.5);
  EXPECT_NEAR(node.position().x, 5, kTol);
  EXPECT_NEAR(node.position().y, -2, kTol);
  EXPECT_TRUE(t.active());
  run(0.5);
  EXPECT_EQ(node.position(), (Vec2{10, -4}));
  EXPECT_FALSE(t.active());
  // Runs a second past the end to show that the callback is not called again.
  run(1);
  EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, WorldMoveGoesThroughTheParentTransform) {
  root.setPosition({100, 0});
  root.setScale(2);
  tweens.move(node, {110, 20}, 0.2);
  run(0.2);
  EXPECT_NEAR(node.worldPosition().x, 110, kTol);
  EXPECT_NEAR(node.worldPosition().y, 20, kTol);
  EXPECT_NEAR(node.position().x, 5, kTol);  // local = (world - 100) / 2
  EXPECT_NEAR(node.position().y, 10, kTol);
}

TEST_F(TweenTest, ScaleRotateFadeColourAndValue) {
  float volume = -1;
  tweens.scale(node, 3, 1.0);
  tweens.rotate(node, 90, 1.0);
  tweens.fade(node, 0, 1.0);
  // The target's alpha of 1 does not disturb the fade running beside it: alpha() still reads 0.5
  // at half time.
  tweens.color(node, Color{0, 0.5f, 1, 1}, 1.0);
  tweens.value(0, 100, 1.0, [&](float v) { volume = v; });
  run(0.5);
  EXPECT_NEAR(node.scale().x, 2, kTol);
  EXPECT_NEAR(node.rotation(), 45, kTol);
  EXPECT_NEAR(node.alpha(), 0.5f, kTol);
  // The node starts out white, so red goes from 1 to 0 and passes 0.5, while green goes from 1 to
  // 0.5 and passes 0.75.
  EXPECT_NEAR(node.color().r, 0.5f, kTol);
  EXPECT_NEAR(node.color().g, 0.75f, kTol);
  EXPECT_NEAR(volume, 50, kTol);
  run(0.5);
  EXPECT_EQ(node.scale(), (Vec2{3, 3}));
  EXPECT_EQ(volume, 100);
}

TEST_F(TweenTest, StartValueIsReadAfterTheDelay) {
  node.setPosition({0, 0});
  tweens.moveLocal(node, {10, 0}, 1.0).setDelay(0.5);
  run(0.2);
  node.setPosition({4, 0});  // moved by someone else before the tween starts
  run(0.3);
  EXPECT_NEAR(node.position().x, 4, kTol);
  run(0.5);
  // The start was read as 4 when the delay ended, so half of the remaining 6 gives 4 + 3 = 7. A
  // start read at creation would give 5.
  EXPECT_NEAR(node.position().x, 7, kTol);
}

TEST_F(TweenTest, JumpPeaksAtTheMiddleAndLandsOnTheTarget) {
  node.setPosition({0, 0});
  tweens.jumpLocal(node, {4, 2}, 1.5f, 1, 1.0);
  run(0.5);
  EXPECT_NEAR(node.position().x, 2, kTol);
  EXPECT_NEAR(node.position().y, 1 + 1.5f, kTol);  // ground halfway plus full height
  run(0.5);
  EXPECT_EQ(node.position(), (Vec2{4, 2}));
}

TEST_F(TweenTest, TwoJumpsTouchGroundHalfway) {
  node.setPosition({0, 0});
  tweens.jumpLocal(node, {0, 0}, 1, 2, 1.0);
  run(0.2);
  // Each hop lasts 0.5 s, so 0.2 s is 0.4 of the first one. The height follows 4 * p * (1 - p),
  // here 0.96 of the full height of 1.
  EXPECT_NEAR(node.position().y, 4 * 0.4f * 0.6f, kTol);
  run(0.3);
  EXPECT_NEAR(node.position().y, 0, kTol);
  // Uses steps of 0.05 s because 0.25 s is not a whole number of 0.1 s steps. It reaches 0.75 s,
  // the middle of the second hop.
  loop.runFor(0.25, 0.05);
  EXPECT_NEAR(node.position().y, 1, kTol);  // apex of the second hop
}

TEST_F(TweenTest, SharpEaseHoldsBackThenRushes) {
  node.setPosition({0, 0});
  tweens.jumpLocal(node, {10, 0}, 1, 1, 1.0).setEase(Ease::SharpIn);
  run(0.5);
  // SharpIn is at 0.0625 at half time, as the ease table below says, so x is near 0.6 instead of
  // 5.
  EXPECT_LT(node.position().x, 1);
  run(0.5);
  EXPECT_EQ(node.position(), (Vec2{10, 0}));
}

TEST_F(TweenTest, PunchSwingsAndReturnsToRest) {
  node.setScale(1);
  tweens.punchScale(node, {0.5f, 0.5f}, 1.0, 2);  // two half swings
  run(0.1);
  EXPECT_GT(node.scale().x, 1);
  // Samples from 0.2 s to 0.9 s, since the swing back below the rest scale may show in any of
  // these steps.
  bool wentBelow = false;
  for (int i = 0; i < 8; ++i) {
    run(0.1);
    wentBelow = wentBelow || node.scale().x < 1;
  }
  EXPECT_TRUE(wentBelow);
  run(0.1);
  EXPECT_EQ(node.scale(), (Vec2{1, 1}));
}

TEST_F(TweenTest, PunchWithoutElasticityNeverPassesTheStart) {
  node.setPosition({5, 5});
  // The last argument is the elasticity. At 0 the swings stay on the punched side, so y may come
  // back to 5 but not drop below it.
  tweens.punchPosition(node, {0, 2}, 1.0, 6, 0);
  for (int i = 0; i < 10; ++i) {
    run(0.1);
    EXPECT_GE(node.position().y, 5 - kTol);
  }
  EXPECT_EQ(node.position(), (Vec2{5, 5}));
}

TEST_F(TweenTest, ShakeStaysInStrengthAndEndsAtRest) {
  node.setPosition({1, 1});
  tweens.shakePosition(node, 0.5, {0.3f, 0.2f}, 40, 90);
  bool moved = false;
  // The shake lasts 30 frames. Running 60 also checks that the node stays exactly at rest
  // afterwards.
  for (int i = 0; i < 60; ++i) {
    loop.step(kFrame60);
    const Vec2 off = node.position() - Vec2{1, 1};
    EXPECT_LE(std::fabs(off.x), 0.3f + kTol);
    EXPECT_LE(std::fabs(off.y), 0.2f + kTol);
    moved = moved || off.length() > 0.01f;
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(node.position(), (Vec2{1, 1}));
}

TEST_F(TweenTest, ShakeIsRepeatableWithTheSameSeed) {
  // Builds its own generator, loop and node for each call, so two samples share nothing but the
  // seed. Seven frames are about 0.12 s, well inside the 0.3 s shake.
  auto sample = [](std::uint64_t seed) {
    SeededRandom r(seed);
    Loop l(nullptr, &r);
    Node n;
    l.tweens().shakeScale(n, 0.3, {0.15f, 0.15f}, 40, 90);
    l.runFrames(7);
    return n.scale();
  };
  EXPECT_EQ(sample(3), sample(3));
  EXPECT_NE(sample(3), sample(4));
}

TEST_F(TweenTest, SequenceAppendJoinIntervalAndCallbacks) {
  std::vector<std::string> log;
  node.setScale(1);
  node.setAlpha(1);
  Sequence seq = tweens.sequence();
  // join starts the fade together with the scale, so this step lasts as long as the longer one,
  // 0.4 s. The interval then runs to 0.7 and the last scale to 0.8, which is the total duration.
  seq.append(tweens.scale(node, 1.5f, 0.2))
      .join(tweens.fade(node, 0, 0.4))
      .appendCallback([&] { log.push_back("after first"); })
      .appendInterval(0.3)
      .append(tweens.scale(node, 1, 0.1))
      .appendCallback([&] { log.push_back("end"); });
  seq.tween().onComplete([&] { log.push_back("complete"); });
  EXPECT_NEAR(seq.tween().totalDuration(), 0.8, 1e-9);
  EXPECT_EQ(tweens.activeCount(), 1);  // placed tweens belong to the sequence

  run(0.1);
  EXPECT_NEAR(node.scale().x, 1.25f, kTol);
  EXPECT_NEAR(node.alpha(), 0.75f, kTol);
  run(0.2);
  EXPECT_NEAR(node.scale().x, 1.5f, kTol);
  EXPECT_TRUE(log.empty());  // the joined fade still runs until 0.4
  run(0.1);
  EXPECT_EQ(log, (std::vector<std::string>{"after first"}));
  run(0.3);
  EXPECT_NEAR(node.scale().x, 1.5f, kTol);  // the interval holds
  run(0.1);
  EXPECT_NEAR(node.scale().x, 1, kTol);
  // A callback placed at the very end runs before the sequence's own onComplete.
  EXPECT_EQ(log, (std::vector<std::string>{"after first", "end", "complete"}));
}

TEST_F(TweenTest, PopInReadsEachStartWhenReached) {
  // Scale up, settle back, shake: each step starts where the last ended.
  node.setScale(0.5f);
  Sequence seq = tweens.sequence();
  seq.append(tweens.scale(node, 1.5f, 0.2))
      .append(tweens.scale(node, 1, 0.1))
      .append(tweens.shakeScale(node, 0.3, {0.15f, 0.15f}, 40, 90));
  // Reaches the end of the second scale. The shake then reads its rest scale as 1, not the 0.5 the
  // node had when the sequence was built.
  run(0.3);
  EXPECT_NEAR(node.scale().x, 1, kTol);
  run(0.3);
  EXPECT_EQ(node.scale(), (Vec2{1, 1}));
  EXPECT_FALSE(seq.tween().active());
}

TEST_F(TweenTest, KillStopsWhereItIsAndKillCompleteJumpsToTheEnd) {
  node.setPosition({0, 0});
  bool done = false;
  Tween t = tweens.moveLocal(node, {10, 0}, 1.0).onComplete([&] { done = true; });
  run(0.3);
  // A plain kill leaves the node at the value last written and skips onComplete. With true, as
  // below, the tween jumps to its end and calls it.
  t.kill();
  run(1);
  EXPECT_NEAR(node.position().x, 3, kTol);
  EXPECT_FALSE(done);

  Tween u = tweens.moveLocal(node, {0, 0}, 1.0).onComplete([&] { done = true; });
  run(0.1);
  u.kill(true);
  EXPECT_EQ(node.position(), (Vec2{0, 0}));
  EXPECT_TRUE(done);
}

TEST_F(TweenTest, KillTargetOnlyHitsThatNodeAndReachesIntoSequences) {
  Node& other = root.createChild("other");
  tweens.fade(node, 0, 1.0);
  Sequence seq = tweens.sequence();
  seq.append(tweens.moveLocal(node, {5, 5}, 1.0));
  Tween keep = tweens.fade(other, 0, 1.0);
  // The two are the fade and the move placed inside the sequence. Both die before their first
  // advance, so the node keeps its starting alpha and position.
  EXPECT_EQ(tweens.killTarget(node), 2);
  run(0.5);
  EXPECT_EQ(node.alpha(), 1);
  EXPECT_EQ(node.position(), (Vec2{0, 0}));
  EXPECT_TRUE(keep.active());
  EXPECT_NEAR(other.alpha(), 0.5f, kTol);

  tweens.killTarget(other, true);
  EXPECT_EQ(other.alpha(), 0);
}

TEST_F(TweenTest, PauseHoldsTimeAndResumeGoesOn) {
  Tween t = tweens.fade(node, 0, 1.0);
  run(0.2);
  t.pause();
  EXPECT_TRUE(t.paused());
  run(0.5);
  // Only the 0.2 s before the pause count; the 0.5 s spent paused do not move the fade.
  EXPECT_NEAR(node.alpha(), 0.8f, kTol);
  t.resume();
  run(0.3);
  EXPECT_NEAR(node.alpha(), 0.5f, kTol);
  tweens.pauseTarget(node);
  run(0.5);
  EXPECT_NEAR(node.alpha(), 0.5f, kTol);
  tweens.resumeTarget(node);
  run(0.5);
  EXPECT_EQ(node.alpha(), 0);
}

TEST_F(TweenTest, ATweenOnADestroyedNodeEndsSilently) {
  bool done = false;
  Tween t = tweens.fade(node, 0, 1.0).onComplete([&] { done = true; });
  // This sequence has no owner, so it outlives the node it was scaling. One given an owner with
  // setOwner would end with it.
  Sequence seq = tweens.sequence();
  seq.append(tweens.scale(node, 2, 0.2)).appendCallback([&] { done = true; });
  run(0.1);
  node.destroy();  // outside a scene: freed at once
  EXPECT_FALSE(t.active());
  run(1);
  // The tween of the freed node ended without its callback; the sequence went
  // on without it.
  EXPECT_TRUE(done);
  EXPECT_FALSE(seq.tween().active());
  EXPECT_EQ(tweens.activeCount(), 0);
}

TEST_F(TweenTest, ValueTweenWithAnOwnerEndsWithIt) {
  float v = 0;
  auto owner = std::make_unique<OwnerToken>();
  tweens.value(
      0, 1, 1.0, [&](float x) { v = x; }, *owner);
  run(0.5);
  owner.reset();
  run(0.5);
  // The setter is not called after the owner is gone, so the value stays where half time left it.
  EXPECT_NEAR(v, 0.5f, kTol);
}

TEST_F(TweenTest, DelayIsATimer) {
  bool fired = false;
  tweens.delay(0.3).onComplete([&] { fired = true; });
  run(0.2);
  EXPECT_FALSE(fired);
  run(0.1);
  EXPECT_TRUE(fired);
}

TEST_F(TweenTest, LoopsRestartAndYoyo) {
  node.setAlpha(1);
  // The second Yoyo run goes backwards: at 1.5 s it is halfway back at 0.5, and it ends on the
  // starting alpha of 1.
  tweens.fade(node, 0, 1.0).setLoops(2, LoopMode::Yoyo);
  run(1.5);
  EXPECT_NEAR(node.alpha(), 0.5f, kTol);
  run(0.5);
  EXPECT_EQ(node.alpha(), 1);

  Node& blink = root.createChild("blink");
  Tween endless = tweens.moveLocal(blink, {1, 0}, 0.4).setLoops(-1);
  run(1.0);  // 2.5 runs
  EXPECT_NEAR(blink.position().x, 0.5f, kTol);
  // A negative total marks a tween that loops without end. Killing it with true still works and
  // puts the node at the end of a run.
  EXPECT_LT(endless.totalDuration(), 0);
  endless.kill(true);
  EXPECT_EQ(blink.position().x, 1);
}

TEST_F(TweenTest, ZeroDurationJumpsToTheEndAtTheFirstAdvance) {
  tweens.moveLocal(node, {3, 3}, 0);
  // Creating the tween changes nothing yet; even a zero duration waits for the loop to advance.
  EXPECT_EQ(node.position(), (Vec2{0, 0}));
  loop.step(kFrame60);
  EXPECT_EQ(node.position(), (Vec2{3, 3}));
}

TEST_F(TweenTest, ACallbackMayKillItsOwnSequence) {
  int after = 0;
  Sequence seq = tweens.sequence();
  // Both callbacks are due at the same moment, so the kill has to take effect between them and not
  // just at the next frame.
  seq.appendCallback([&] { seq.tween().kill(); }).appendCallback([&] { ++after; });
  run(0.1);
  EXPECT_EQ(after, 0);
}

Routine fadeAndWait(Tweener* tweens, Node* node, std::vector<std::string>* log, const Loop* loop) {
  co_await tweens->fade(*node, 0, 0.5);
  log->push_back("faded @" + std::to_string(loop->time().frame));
}

TEST_F(TweenTest, ARoutineCanAwaitATween) {
  std::vector<std::string> log;
  loop.start(fadeAndWait(&tweens, &node, &log, &loop));
  loop.runFrames(40);
  // The fade ends in frame 30's tween phase; the routine sees it in frame 31.
  EXPECT_EQ(log, (std::vector<std::string>{"faded @31"}));
}

TEST_F(TweenTest, AThrowingSetterEndsItsTweenNotTheFrame) {
  log::Capture capture;
  int calls = 0;
  Tween t = tweens.value(0, 1, 1.0, [&](float) {
    ++calls;
    throw std::runtime_error("bad volume");
  });
  Tween other = tweens.moveLocal(node, {1, 0}, 1.0);
  EXPECT_NO_THROW(run(0.3));
  // Three steps were run but the setter was called once, so the throw ended the tween at its first
  // call while the other tween went on.
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(t.active());
  EXPECT_TRUE(other.active());
  EXPECT_TRUE(capture.contains("bad volume"));
  // Asking an ended tween to complete must not call the throwing setter again.
  EXPECT_NO_THROW(t.kill(true));
}

TEST_F(TweenTest, SingleAxisMovesLeaveTheOtherAxis) {
  node.setPosition({2, 3});
  tweens.moveLocalY(node, -1000, 1.0);
  run(0.5);
  // Keeps the y the tween has reached and changes only x. The final x of 7 shows that the tween
  // writes just its own axis.
  node.setPosition({7, node.position().y});  // someone else moves x meanwhile
  run(0.5);
  EXPECT_EQ(node.position(), (Vec2{7, -1000}));
  root.setPosition({100, 100});
  tweens.moveLocalX(node, -700, 0.2);
  run(0.2);
  EXPECT_EQ(node.position(), (Vec2{-700, -1000}));

  // World axes go through the parent transform.
  root.setScale(2);
  node.setPosition({0, 0});
  // With the parent at 100 and scaled by 2, world x 120 is local 10. World y stays 100 because
  // local y is 0.
  tweens.moveX(node, 120, 0.2);
  run(0.2);
  EXPECT_NEAR(node.worldPosition().x, 120, kTol);
  EXPECT_NEAR(node.worldPosition().y, 100, kTol);
  tweens.moveY(node, 80, 0.2);
  run(0.2);
  EXPECT_NEAR(node.worldPosition().x, 120, kTol);
  EXPECT_NEAR(node.worldPosition().y, 80, kTol);
  // World y 80 under the same parent is (80 - 100) / 2 = -10.
  EXPECT_NEAR(node.position().y, -10, kTol);
}

// Writes to the log when the callback holding it is freed.
struct FreedMark {
  std::vector<std::string>* log;
  ~FreedMark() { log->push_back("callback freed"); }
};

TEST_F(TweenTest, ACallbackHoldingItsOwnTweenIsFreedWhenTheTweenEnds) {
  std::vector<std::string> log;
  std::shared_ptr<FreedMark> mark(new FreedMark{&log});
  Tween t = tweens.moveLocal(node, {1, 0}, 0.2);
  // The callback holds a handle to the tween that holds the callback. This cycle has to be broken
  // when the tween ends, or the mark would never be freed. The tween already reads as inactive
  // while onComplete runs.
  t.onComplete([t, mark] { EXPECT_FALSE(t.active()); });
  Sequence seq = tweens.sequence();
  seq.appendInterval(0.1).appendCallback([seq, mark] {});
  // Drops the test's own share, so only the two callbacks keep the mark alive. The single log
  // entry then proves that both were freed.
  mark.reset();
  run(0.3);
  EXPECT_EQ(log, (std::vector<std::string>{"callback freed"}));
}

// An endless tween has no end at which its callback could be freed, so the Tweener's destruction
// must do it. The handle kept outside the scope does not keep the callback alive.
TEST(TweenLifetime, EndlessTweensHoldingThemselvesGoWithTheTweener) {
  std::vector<std::string> log;
  Tween kept;
  {
    Loop loop;
    Node node("n");
    std::shared_ptr<FreedMark> mark(new FreedMark{&log});
    kept = loop.tweens().moveLocal(node, {1, 0}, 0.2).setLoops(-1);
    kept.onStart([kept, mark] {});
    loop.runFrames(3);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"callback freed"}));
  EXPECT_FALSE(kept.active());  // a handle that outlived its tweener
}

TEST_F(TweenTest, AnOwnedSequenceEndsSilentlyWithItsOwner) {
  // A pop-out: shrink, then hide in a callback that would touch a freed node.
  Node& popup = root.createChild("popup");
  int hidden = 0;
  int timer = 0;
  Sequence seq = tweens.sequence();
  seq.append(tweens.scale(popup, 0, 0.3)).appendCallback([&] { ++hidden; });
  // The owner ends the whole sequence, callback included. Without it the sequence would go on
  // after the node is gone and still run the callback.
  seq.tween().setOwner(popup);
  OwnerToken screen;
  tweens.delay(0.5).setOwner(screen).onComplete([&] { ++timer; });
  // Stops partway, so the scale and the timer are both still pending when their owners go.
  run(0.1);
  popup.destroy();
  screen.release();
  EXPECT_FALSE(seq.tween().active());
  run(1.0);
  // The run of 1.0 s goes past both due times, so zero counts mean the callbacks were dropped and
  // not just delayed.
  EXPECT_EQ(hidden, 0);
  EXPECT_EQ(timer, 0);
  EXPECT_EQ(tweens.activeCount(), 0);
}

TEST_F(TweenTest, KillingASequenceEndsTheTweensItDrives) {
  Tween inside = tweens.moveLocal(node, {1, 0}, 1.0);
  Sequence seq = tweens.sequence();
  seq.append(inside);
  run(0.2);
  // A handle to a placed tween still works: it reads as active while the sequence drives it.
  EXPECT_TRUE(inside.active());
  seq.tween().kill();
  run(0.1);
  // A routine waiting for the inner tween would otherwise wait for ever.
  EXPECT_FALSE(inside.active());
}

// One row of the ease table: a curve and the value expected from it at half time.
struct EaseCase {
  Ease ease;
  float half;
};

class EaseCurves : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EaseCurves, StartAtZeroEndAtOneAndPassTheMiddle) {
  const EaseCase c = GetParam();
  EXPECT_NEAR(easeValue(c.ease, 0), 0, kTol) << easeName(c.ease);
  EXPECT_NEAR(easeValue(c.ease, 1), 1, kTol) << easeName(c.ease);
  EXPECT_NEAR(easeValue(c.ease, 0.5f), c.half, 1e-3f) << easeName(c.ease);
  // The name must lead back to the same curve, so each listed curve needs a name of its own.
  EXPECT_EQ(easeFromName(easeName(c.ease)), c.ease);
}

// An Out curve mirrors its In curve, so their halves add up to 1: InQuad is 0.5 squared, 0.25, and
// OutQuad is 0.75. Back and Elastic leave the range from 0 to 1 on purpose, as with -0.0877 and
// 1.0877.
INSTANTIATE_TEST_SUITE_P(
    Table, EaseCurves,
    ::testing::Values(EaseCase{Ease::Linear, 0.5f}, EaseCase{Ease::InSine, 0.29289f},
                      EaseCase{Ease::OutSine, 0.70711f}, EaseCase{Ease::InOutSine, 0.5f},
                      EaseCase{Ease::InQuad, 0.25f}, EaseCase{Ease::OutQuad, 0.75f},
                      EaseCase{Ease::InOutQuad, 0.5f}, EaseCase{Ease::InCubic, 0.125f},
                      EaseCase{Ease::OutCubic, 0.875f}, EaseCase{Ease::InOutCubic, 0.5f},
                      EaseCase{Ease::InQuart, 0.0625f}, EaseCase{Ease::OutQuart, 0.9375f},
                      EaseCase{Ease::InExpo, 0.03125f}, EaseCase{Ease::OutExpo, 0.96875f},
                      EaseCase{Ease::InOutExpo, 0.5f}, EaseCase{Ease::InBack, -0.0877f},
                      EaseCase{Ease::OutBack, 1.0877f}, EaseCase{Ease::InOutBack, 0.5f},
                      EaseCase{Ease::InBounce, 0.2344f}, EaseCase{Ease::OutBounce, 0.7656f},
                      EaseCase{Ease::InOutBounce, 0.5f}, EaseCase{Ease::InElastic, -0.0156f},
                      EaseCase{Ease::OutElastic, 1.0156f}, EaseCase{Ease::InOutElastic, 0.5f},
                      EaseCase{Ease::SharpIn, 0.0625f}));

// Progress outside 0 to 1 gives the curve's end values, so -3 acts as 0 and 7 as 1. An unknown
// name gives an empty optional, not a default curve.
TEST(EaseNames, UnknownNameIsNothingAndInputIsClamped) {
  EXPECT_FALSE(easeFromName("Wobbly").has_value());
  EXPECT_EQ(easeValue(Ease::OutQuad, -3), 0);
  EXPECT_EQ(easeValue(Ease::OutQuad, 7), 1);
}

}  // namespace
}  // namespace kalvor::engine
