/*
 * Runs short scripts against a small menu scene and checks what reached its nodes. run() parses
 * the text and then alternates beforeFrame(), where the runner acts, with one step of a real loop,
 * until the runner reports something other than Running. Handlers on the nodes count taps, drags,
 * drops and typed text, so a test sees the effect of a command through the normal input path.
 * Failures are checked by status, exit code and message: 2 for a script that can't be carried out,
 * 1 for a shot that can't be taken.
 */
#include "app/script_runner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/loop/loop.h"
#include "engine/scene/scene.h"
#include "engine/utf8.h"

namespace kalvor::app {
namespace {

using Status = ScriptRunner::Status;

// A canvas layer with two buttons and a draggable tile, stepped by a real loop.
class ScriptRunnerTest : public ::testing::Test {
 protected:
  // The loop keeps a pointer to the scene, so scene_ has to be declared before loop_: it is then
  // built first and destroyed last.
  ScriptRunnerTest() : loop_(&scene_) {
    auto& root = scene_.addLayer("Menu", engine::Space::Canvas, 0).root();
    auto& play = root.createChild("Play");
    play.setPosition({540, 400});
    play.setSize({300, 120});
    play.setHitShape(engine::HitShape::rectangle());
    play.onTap([this](const engine::PointerEventData&) { ++playTaps_; });

    auto& panel = root.createChild("Panel");
    panel.setPosition({200, 1500});
    // The button has no position of its own, so it sits at the panel's (200, 1500). Its name has a
    // space, which paths must cope with.
    auto& close = panel.createChild("Close Button");
    close.setSize({80, 80});
    close.setHitShape(engine::HitShape::rectangle());
    close.onTap([this](const engine::PointerEventData& e) {
      ++closeTaps_;
      lastTap_ = e.canvasPosition;
    });

    auto& tile = root.createChild("Tile");
    tile.setPosition({100, 100});
    tile.setSize({100, 100});
    tile.setHitShape(engine::HitShape::rectangle());
    tile.onBeginDrag([this](const engine::PointerEventData&) { ++drags_; });
    tile.onDrag([](const engine::PointerEventData&) {});
    auto& slot = root.createChild("Slot");
    slot.setPosition({900, 1000});
    slot.setSize({150, 150});
    slot.setHitShape(engine::HitShape::rectangle());
    slot.onDrop([this](const engine::PointerEventData&) { ++drops_; });

    // Takes text: what a text box keeps, letter by letter.
    auto& name = root.createChild("Name Box");
    name.setPosition({540, 800});
    name.setSize({500, 100});
    name.setHitShape(engine::HitShape::rectangle());
    name.onText([this](const engine::TextEventData& e) {
      if (e.kind == engine::TextEventKind::Type) typed_ += e.text;
      // Drops a whole character, not a byte: the Persian letters used here take two bytes each in
      // UTF-8.
      if (e.kind == engine::TextEventKind::Backspace) typed_ = engine::utf8::dropLast(typed_);
      if (e.kind == engine::TextEventKind::Enter) ++enters_;
    });

    // Runs once per step, so frames_ counts the simulated frames and backs_ the frames in which
    // the back key counted as pressed.
    loop_.addUpdate(owner_, [this](const engine::Time&) {
      ++frames_;
      if (scene_.input().backPressed()) ++backs_;
    });
  }

  // Runs the script to its end; the status it ended with.
  Status run(const std::string& text, ScriptRunner::Host host = {}) {
    // The runner is kept after the run, so a test can read error() and failureExitCode(). Counters
    // are not reset and add up over several runs in one test.
    runner_ = std::make_unique<ScriptRunner>(parseScript(text), scene_, std::move(host));
    // A script that never ends returns Running after 100000 frames, nearly 28 simulated minutes,
    // and so fails the check instead of hanging the tests.
    for (int guard = 0; guard < 100000; ++guard) {
      // The runner goes before the step, so a script that fails at once leaves frames_ at 0.
      const Status s = runner_->beforeFrame();
      if (s != Status::Running) return s;
      loop_.step(engine::kFrame60);
    }
    return Status::Running;
  }

  engine::Scene scene_;
  engine::Loop loop_;
  engine::OwnerToken owner_;
  std::unique_ptr<ScriptRunner> runner_;
  int playTaps_ = 0;
  int closeTaps_ = 0;
  int drags_ = 0;
  int drops_ = 0;
  int backs_ = 0;
  int frames_ = 0;
  int enters_ = 0;
  std::string typed_;
  engine::Vec2 lastTap_;
};

// A path starts at the layer's name, while # looks a node up by its name alone; both reach the
// same Play button. The last tap must land on the panel's position plus the button's zero offset.
TEST_F(ScriptRunnerTest, TapsByPathAndByName) {
  EXPECT_EQ(run("tap Menu/Play\ntap #Play\ntap Menu/Panel/Close Button\n"), Status::Finished);
  EXPECT_EQ(playTaps_, 2);
  EXPECT_EQ(closeTaps_, 1);
  EXPECT_FLOAT_EQ(lastTap_.x, 200);
  EXPECT_FLOAT_EQ(lastTap_.y, 1500);
}

// The second tap hits empty canvas. That is no error, unlike a tap on a path that matches nothing.
TEST_F(ScriptRunnerTest, TapXYHitsWhatIsThere) {
  EXPECT_EQ(run("tapxy 540 400\ntapxy 10 1900\n"), Status::Finished);
  EXPECT_EQ(playTaps_, 1);
}

// At 60 frames a second, 2.25 s is 135 frames. 0.01 s is 0.6 of a frame and still takes a whole
// one, while 0 takes none.
TEST_F(ScriptRunnerTest, WaitStepsWholeFramesOfSimulatedTime) {
  struct Case {
    std::string seconds;
    int frames;
  };
  for (const Case& c :
       {Case{"1", 60}, Case{"0.5", 30}, Case{"0", 0}, Case{"0.01", 1}, Case{"2.25", 135}}) {
    frames_ = 0;
    EXPECT_EQ(run("wait " + c.seconds), Status::Finished);
    EXPECT_EQ(frames_, c.frames) << c.seconds;
  }
}

// Play lies between Tile and Slot, and a drag must not count as a tap on it.
TEST_F(ScriptRunnerTest, DragMovesFromOneNodeToAnother) {
  EXPECT_EQ(run("drag Menu/Tile Menu/Slot"), Status::Finished);
  EXPECT_EQ(drags_, 1);
  EXPECT_EQ(drops_, 1);
  EXPECT_EQ(playTaps_, 0);
}

// Two backspaces leave the first two of four letters, and the second type command adds one more to
// them instead of replacing the text.
TEST_F(ScriptRunnerTest, TypeTapsTheBoxThenTypesBackspacesAndEnters) {
  EXPECT_EQ(run("type \"Menu/Name Box\" \"سلام\"\nbackspace 2\ntype \"#Name Box\" \"ب\"\nenter\n"),
            Status::Finished);
  EXPECT_EQ(typed_, "سلب");
  EXPECT_EQ(enters_, 1);
  EXPECT_EQ(scene_.input().focused(), scene_.findByName("Name Box"));
  // Typing "into" a node that takes no text: the tap drops the focus, nothing is typed.
  EXPECT_EQ(run("type #Play \"x\"\nenter\n"), Status::Finished);
  // The tap itself is real and counts on Play. The enter after it has no focused box to go to, so
  // enters_ stays at 1.
  EXPECT_EQ(playTaps_, 1);
  EXPECT_EQ(typed_, "سلب");
  EXPECT_EQ(enters_, 1);
}

TEST_F(ScriptRunnerTest, TypeIntoNothingStopsWithStatus2) {
  EXPECT_EQ(run("wait 0\ntype #Nowhere \"x\"\n"), Status::Failed);
  EXPECT_EQ(runner_->failureExitCode(), 2);
  EXPECT_NE(runner_->error().find("line 2"), std::string::npos) << runner_->error();
}

// The wait adds 6 frames after the key press; a press that lasted longer than one frame would be
// counted more than once.
TEST_F(ScriptRunnerTest, BackPressesTheBackKeyOnce) {
  EXPECT_EQ(run("back\nwait 0.1"), Status::Finished);
  EXPECT_EQ(backs_, 1);
}

TEST_F(ScriptRunnerTest, PathThatMatchesNothingStopsWithStatus2) {
  EXPECT_EQ(run("tap Menu/Play\n# comment\ntap Menu/Nowhere\ntap Menu/Play\n"), Status::Failed);
  EXPECT_EQ(runner_->failureExitCode(), 2);
  EXPECT_NE(runner_->error().find("line 3"), std::string::npos) << runner_->error();
  EXPECT_NE(runner_->error().find("Menu/Nowhere"), std::string::npos);
  EXPECT_EQ(playTaps_, 1);  // nothing after the bad line ran

  // The first node exists, so the message must name the second one.
  EXPECT_EQ(run("drag #Tile #Missing"), Status::Failed);
  EXPECT_NE(runner_->error().find("#Missing"), std::string::npos);
}

// The node is found but can't be tapped, which gets its own message instead of passing silently.
TEST_F(ScriptRunnerTest, TappingAnInactiveNodeStopsWithStatus2) {
  scene_.find("Menu/Play")->setActive(false);
  EXPECT_EQ(run("tap Menu/Play\n"), Status::Failed);
  EXPECT_EQ(runner_->failureExitCode(), 2);
  EXPECT_NE(runner_->error().find("not active"), std::string::npos) << runner_->error();
  EXPECT_EQ(playTaps_, 0);
}

TEST_F(ScriptRunnerTest, BadScriptFailsBeforeAnyFrame) {
  EXPECT_EQ(run("tap Menu/Play\nfly away\n"), Status::Failed);
  EXPECT_EQ(runner_->failureExitCode(), 2);
  EXPECT_NE(runner_->error().find("line 2: unknown command"), std::string::npos);
  EXPECT_EQ(playTaps_, 0);
  EXPECT_EQ(frames_, 0);
}

TEST_F(ScriptRunnerTest, ShotDumpAndQuit) {
  std::vector<std::string> shots;
  std::ostringstream dumped;
  // The lambdas capture by reference, so the copy of the host passed to run() still writes to
  // these locals.
  ScriptRunner::Host host;
  host.shot = [&](const std::string& name, std::string&) {
    shots.push_back(name);
    return true;
  };
  host.dump = [&](std::ostream&) { dumped << "dumped"; };
  // Quit is a status apart from Finished, and the shot after it must not be taken.
  EXPECT_EQ(run("shot one\ndump\nquit\nshot two\n", host), Status::Quit);
  EXPECT_EQ(shots, std::vector<std::string>{"one"});
  EXPECT_EQ(dumped.str(), "dumped");
}

// The host's own error text must reach the message, next to the line number. Exit code 1 sets this
// apart from the mistakes in a script, which give 2.
TEST_F(ScriptRunnerTest, FailedShotStopsWithStatus1) {
  ScriptRunner::Host host;
  host.shot = [](const std::string&, std::string& error) {
    error = "disk full";
    return false;
  };
  EXPECT_EQ(run("wait 0.1\nshot x\n", host), Status::Failed);
  EXPECT_EQ(runner_->failureExitCode(), 1);
  EXPECT_NE(runner_->error().find("line 2"), std::string::npos);
  EXPECT_NE(runner_->error().find("disk full"), std::string::npos);
}

}  // namespace
}  // namespace kalvor::app
