#include "engine/loop/loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/scene/scene.h"

namespace kalvor::engine {
namespace {

using Log = std::vector<std::string>;

class Recorder : public Component {
 public:
  Recorder(Log* log, std::string name) : log_(log), name_(std::move(name)) {}
  void start() override { log_->push_back(name_ + " start"); }
  void update(const Time&) override { log_->push_back(name_ + " update"); }
  void lateUpdate(const Time&) override { log_->push_back(name_ + " late"); }
  void onEnable() override { log_->push_back(name_ + " enable"); }
  void onDisable() override { log_->push_back(name_ + " disable"); }
  void onDestroy() override { log_->push_back(name_ + " destroy"); }

 private:
  Log* log_;
  std::string name_;
};

Routine marks(Log* log) {
  for (;;) {
    co_await NextFrame{};
    log->push_back("routine");
  }
}

class LoopPhases : public ::testing::Test {
 protected:
  Log log;  // first: the scene's teardown still writes to it
  Scene scene;
  Loop loop{&scene};
  Layer& ui = scene.addLayer("UI", Space::Canvas, 0);
};

TEST_F(LoopPhases, RunInTheFixedOrder) {
  Node& n = ui.root().createChild("n");
  n.setSize({100, 100});
  n.setHitShape(HitShape::rectangle());
  n.onDown([&](const PointerEventData&) { log.push_back("input"); });
  n.addComponent<Recorder>(&log, "c");
  OwnerToken owner;
  loop.addUpdate(owner, [&](const Time&) { log.push_back("hook"); });
  loop.addLateUpdate(owner, [&](const Time&) { log.push_back("late hook"); });
  loop.start(marks(&log));
  loop.tweens().value(0, 1, 10, [&](float) { log.push_back("tween"); });
  scene.input().pointerDown(0, n.worldPosition());
  log.clear();
  loop.step(kFrame60);
  EXPECT_EQ(log, (Log{"input", "c start", "c update", "hook", "routine", "tween", "c late",
                      "late hook"}));
  owner.release();
  log.clear();
  loop.step(kFrame60);
  EXPECT_EQ(log, (Log{"c update", "routine", "tween", "c late"}));
}

TEST_F(LoopPhases, ComponentsFollowTheirNodesLife) {
  Node& a = ui.root().createChild("a");
  Node& b = a.createChild("b");
  a.addComponent<Recorder>(&log, "a");
  b.addComponent<Recorder>(&log, "b");
  EXPECT_EQ(log, (Log{"a enable", "b enable"}));
  log.clear();
  a.setActive(false);
  loop.step(kFrame60);
  EXPECT_EQ(log, (Log{"a disable", "b disable"}));
  log.clear();
  a.setActive(true);
  EXPECT_EQ(log, (Log{"a enable", "b enable"}));
  log.clear();
  a.destroy();
  EXPECT_EQ(log, (Log{"a disable", "a destroy", "b disable", "b destroy"}));
  log.clear();
  loop.step(kFrame60);
  EXPECT_TRUE(log.empty());
}

class DestroysOwnNode : public Component {
 public:
  void update(const Time&) override { node().destroy(); }
};

TEST_F(LoopPhases, DestroyDuringAnUpdateIsSafeAndFreedAtTheEndOfTheFrame) {
  Node& doomed = ui.root().createChild("doomed");
  doomed.addComponent<DestroysOwnNode>();
  Node& next = ui.root().createChild("next");
  next.addComponent<Recorder>(&log, "next");
  NodeRef ref = &doomed;
  log.clear();
  loop.step(kFrame60);
  EXPECT_FALSE(ref);
  EXPECT_EQ(scene.find("UI/doomed"), nullptr);
  EXPECT_EQ(log, (Log{"next start", "next update", "next late"}));
}

TEST_F(LoopPhases, NodesMadeDuringUpdatesJoinFromTheNextPhase) {
  class Spawner : public Component {
   public:
    explicit Spawner(Log* log) : log_(log) {}
    void update(const Time&) override {
      if (!spawned_) node().createChild("child").addComponent<Recorder>(log_, "child");
      spawned_ = true;
    }

   private:
    Log* log_;
    bool spawned_ = false;
  };
  ui.root().addComponent<Spawner>(&log);
  loop.step(kFrame60);
  // Not updated in the frame it was made, but started and late-updated.
  EXPECT_EQ(log, (Log{"child enable", "child start", "child late"}));
}

TEST_F(LoopPhases, AFrameSteppedFromInsideAFrameIsIgnored) {
  // Freed nodes and the reused walk list would break the outer frame.
  Node& n = ui.root().createChild("n");
  n.addComponent<Recorder>(&log, "c");
  OwnerToken owner;
  int nestedFrames = -1;
  loop.addUpdate(owner, [&](const Time&) {
    loop.step(kFrame60);
    loop.runFrames(3);
    nestedFrames = loop.runFor(1.0);  // would never end if it waited for time
    EXPECT_FALSE(loop.runUntil([] { return false; }));
  });
  log::Capture capture;
  log.clear();
  loop.step(kFrame60);
  EXPECT_EQ(loop.time().frame, 1);
  EXPECT_EQ(nestedFrames, 0);
  EXPECT_EQ(log, (Log{"c start", "c update", "c late"}));
  EXPECT_TRUE(capture.contains("Loop::step called during a frame"));
  owner.release();
  loop.step(kFrame60);
  EXPECT_EQ(loop.time().frame, 2);
}

// A component whose routine holds a guard that writes back into the component
// when the routine's frame is freed (a "busy" flag reset, say).
class Busy : public Component {
 public:
  Busy(Log* log, Loop* loop) : log_(log), loop_(loop) {}
  ~Busy() override { log_->push_back("component freed"); }
  void start() override { loop_->start(work(), node()); }

 private:
  struct ClearsBusy {
    Busy* self;
    ~ClearsBusy() {
      self->busy_ = false;
      self->log_->push_back("guard freed");
    }
  };
  Routine work() {
    busy_ = true;
    ClearsBusy guard{this};
    for (;;) co_await NextFrame{};
  }

  Log* log_;
  Loop* loop_;
  bool busy_ = false;
};

TEST_F(LoopPhases, RoutineFramesOfADestroyedOwnerAreFreedBeforeItsNodes) {
  Node& n = ui.root().createChild("n");
  n.addComponent<Busy>(&log, &loop);
  loop.step(kFrame60);
  EXPECT_EQ(loop.routines().runningCount(), 1);
  // Destroyed after the routine phase (a camera follower, say): the routine is
  // not resumed again in this frame, yet its node is freed at its end.
  OwnerToken owner;
  loop.addLateUpdate(owner, [&](const Time&) { n.destroy(); });
  loop.step(kFrame60);
  owner.release();
  EXPECT_EQ(log, (Log{"guard freed", "component freed"}));
  EXPECT_EQ(loop.routines().runningCount(), 0);
}

class DestroysItselfFromItsRoutine : public Component {
 public:
  DestroysItselfFromItsRoutine(Log* log, Loop* loop) : log_(log), loop_(loop) {}
  ~DestroysItselfFromItsRoutine() override { log_->push_back("component freed"); }
  void start() override { loop_->start(work(), node()); }

 private:
  struct Mark {
    DestroysItselfFromItsRoutine* self;
    ~Mark() { self->log_->push_back("frame freed"); }
  };
  Routine work() {
    Mark mark{this};
    co_await NextFrame{};
    node().destroy();
    co_await NextFrame{};
    log_->push_back("never");
  }

  Log* log_;
  Loop* loop_;
};

TEST_F(LoopPhases, ARoutineThatDestroysItsOwnNodeIsFreedFirst) {
  ui.root().createChild("n").addComponent<DestroysItselfFromItsRoutine>(&log, &loop);
  loop.runFrames(4);
  EXPECT_EQ(log, (Log{"frame freed", "component freed"}));
}

}  // namespace
}  // namespace kalvor::engine
