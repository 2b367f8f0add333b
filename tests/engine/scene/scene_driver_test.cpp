/*
 * Drives a scene through SceneDriver the way a host does. Calls such as tap, drag, type and back
 * only queue steps; beforeFrame() then feeds them in ahead of each loop step, and the handlers
 * fire from the ordinary input phase. For that reason the tests check that the log is empty before
 * run() and look at the results only after it.
 */
#include "engine/scene/scene_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/loop/loop.h"
#include "engine/scene/scene.h"

namespace kalvor::engine {
namespace {

class SceneDriverTest : public ::testing::Test {
 protected:
  Node& button(std::string name, Vec2 at) {
    Node& n = ui.root().createChild(std::move(name));
    n.setPosition(at);
    n.setSize({100, 100});
    n.setHitShape(HitShape::rectangle());
    return n;
  }
  // Steps frames as a host does; returns how many.
  int run() {
    int frames = 0;
    // beforeFrame has to come before the step, so that the frame can handle what was fed in. When
    // it returns false one more step is still due, which is why a tap counts two frames in this
    // loop and three in all.
    while (driver.beforeFrame()) {
      loop.step(kFrame60);
      ++frames;
    }
    loop.step(kFrame60);  // the last step's frame
    return frames + 1;
  }

  Scene scene;
  Loop loop{&scene};
  Layer& ui = scene.addLayer("UI", Space::Canvas, 10);
  SceneDriver driver{scene};
  std::vector<std::string> log;
};

// A leading "#" searches by name at any depth; other strings are paths that start with a layer
// name.
TEST_F(SceneDriverTest, FindsByPathOrName) {
  Node& a = button("A", {100, 100});
  Node& inner = a.createChild("Inner");
  EXPECT_EQ(driver.find("UI/A"), &a);
  EXPECT_EQ(driver.find("UI/A/Inner"), &inner);
  EXPECT_EQ(driver.find("#Inner"), &inner);
  EXPECT_EQ(driver.find("#Nope"), nullptr);
  EXPECT_EQ(driver.find("Nope/A"), nullptr);
}

// A refusal is a null result plus a message in the second argument, which quotes the selector as
// it was given.
TEST_F(SceneDriverTest, TouchableRefusesMissingAndHiddenNodes) {
  Node& a = button("A", {100, 100});
  std::string why;
  EXPECT_EQ(driver.touchable("#A", why), &a);
  a.setActive(false);
  EXPECT_EQ(driver.touchable("#A", why), nullptr);
  EXPECT_EQ(why, "\"#A\" is not active");
  EXPECT_EQ(driver.touchable("#B", why), nullptr);
  EXPECT_EQ(why, "no node matches \"#B\"");
}

TEST_F(SceneDriverTest, TapAndDragGoThroughTheInputQueue) {
  Node& a = button("A", {200, 200});
  Node& b = button("B", {600, 200});
  a.onTap([&](const PointerEventData&) { log.push_back("tap a"); });
  a.onBeginDrag([&](const PointerEventData&) { log.push_back("begin a"); });
  a.onEndDrag([&](const PointerEventData&) { log.push_back("end a"); });
  b.onDrop([&](const PointerEventData&) { log.push_back("drop b"); });

  driver.tap(a);
  EXPECT_TRUE(log.empty()) << "nothing happens before the frames run";
  EXPECT_EQ(run(), 3);  // down, up, then one frame to handle the release
  EXPECT_EQ(log, (std::vector<std::string>{"tap a"}));

  log.clear();
  // The target hears of the drop before the dragged node hears that its drag has ended.
  driver.drag(a, b);
  run();
  EXPECT_EQ(log, (std::vector<std::string>{"begin a", "drop b", "end a"}));
}

TEST_F(SceneDriverTest, TypeTapsTheBoxThenTypesIntoIt) {
  Node& box = button("Box", {200, 200});
  box.onText([&](const TextEventData& e) {
    log.push_back(e.kind == TextEventKind::Type        ? "type " + e.text
                  : e.kind == TextEventKind::Backspace ? "backspace"
                                                       : "enter");
  });
  // No focus is set by hand: the tap that comes with typing gives it to the box. Backspace and
  // submit name no node and go to whatever holds the focus at that point.
  driver.type(box, "سلام");
  driver.backspace();
  driver.submit();
  EXPECT_TRUE(log.empty()) << "nothing happens before the frames run";
  run();
  EXPECT_EQ(log, (std::vector<std::string>{"type سلام", "backspace", "enter"}));
  EXPECT_EQ(scene.input().focused(), &box);
}

TEST_F(SceneDriverTest, BackAndWaitsTakeWholeFrames) {
  bool seen = false;
  // The flag latches, so a press visible in a single frame is still known after the later ones.
  loop.addUpdate(ui.root().owner(),
                 [&](const Time&) { seen = seen || scene.input().backPressed(); });
  driver.waitFrames(60);
  driver.back();
  const auto before = loop.time().frame;
  run();
  EXPECT_TRUE(seen);
  // The 60 waited frames, plus one for the back press and the closing one in run().
  EXPECT_EQ(loop.time().frame - before, 62);
}

}  // namespace
}  // namespace kalvor::engine
