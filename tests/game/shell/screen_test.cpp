/*
 * Checks that whatever a screen starts ends when the screen is destroyed, and that back key
 * handlers run from the newest registration down. The screen tests share one pattern: build a
 * screen on the fixture's scene and loop, prove its handlers fire, destroy it, then repeat the
 * same input and expect silence. The first half matters, since a handler that never worked would
 * also pass the second. The back key tests need neither scene nor loop and use a plain registry.
 */
#include "game/shell/screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/scene_driver.h"
#include "game/shell/back_keys.h"
#include "game/testing/game_driver.h"
#include "shell_fixture.h"

namespace kalvor {
namespace {

// A screen that starts one of everything: a layer, a root on a shared layer,
// a routine, a tween with a callback, a tap handler and a frame hook.
class BusyScreen : public Screen {
 public:
  // Each source adds its own power of ten to calls: 1 for a tap, 10 for the routine, 100 for the
  // tween callback, 1000 for the frame hook. A wrong total thus shows what ran: 1010 would mean
  // one hook call and one routine tick.
  BusyScreen(ShellContext context, engine::Node& shared, int& calls) : Screen(context) {
    engine::Layer& layer = addLayer("Busy", engine::Space::Canvas, LayerOrder::MainMenu);
    mover = &layer.root().createChild("Mover");
    engine::Node& root = addRoot(shared, "BusyRoot");
    button = &root.createChild("Button");
    button->setPosition({540, 960});
    button->setSize({200, 200});
    button->setHitShape(engine::HitShape::rectangle());
    onTap(*button, [&calls](const engine::PointerEventData&) { ++calls; });
    start(Count(&calls));
    own(tweens().delay(5).onComplete([&calls] { calls += 100; }));
    // Unlike the delay above, this tween is not handed to own(), yet the test expects it to be
    // gone with the screen as well.
    tweens().moveLocal(*mover, {500, 0}, 5);
    addUpdate([&calls](const engine::Time&) { calls += 1000; });
  }

  engine::Node* mover = nullptr;
  engine::Node* button = nullptr;

 private:
  // Loops without an end, so it stops only when something outside ends it. It takes a pointer to
  // the caller's counter, which must outlive the routine.
  static engine::Routine Count(int* calls) {
    for (;;) {
      co_await engine::Wait{0.5};
      *calls += 10;
    }
  }
};

class ScreenTest : public shell_test::ShellFixture {
 protected:
  TestServices services;
  // Initialised from the member above and used by the one below, so the order of these three
  // members matters.
  engine::Services platform = services.services();
  ShellContext context{scene, loop, platform};
};

TEST_F(ScreenTest, DestroyingAScreenStopsEverythingItStartedAndRemovesItsLayers) {
  int calls = 0;
  auto screen = std::make_unique<BusyScreen>(context, canvas.root(), calls);
  // Becomes false once the node is destroyed, so it can be tested after the reset, when a plain
  // pointer would dangle.
  engine::NodeRef button = screen->button;
  run(1);
  EXPECT_GT(calls, 0);
  ASSERT_NE(scene.layer("Busy"), nullptr);
  const int activeTweens = tweens.activeCount();
  // The delay and the move both last 5 s, so after 1 s both are still running.
  EXPECT_EQ(activeTweens, 2);

  screen.reset();  // mid-animation
  EXPECT_FALSE(button) << "its root on the shared layer went too";
  EXPECT_EQ(tweens.activeCount(), 0);
  // Cleared after the destruction so that only late calls count from here on.
  calls = 0;
  engine::SceneDriver driver(scene);
  driver.tapAt({540, 960});
  while (driver.beforeFrame()) loop.step(engine::kFrame60);
  // With the first second this passes the 5 s mark, where a surviving delay tween would have added
  // its 100.
  run(6);
  EXPECT_EQ(calls, 0) << "no routine, tween, hook or handler outlived the screen";
  EXPECT_EQ(scene.layer("Busy"), nullptr);
  EXPECT_EQ(loop.routines().runningCount(), 0);
}

TEST_F(ScreenTest, HandlersOfAScreenEndWithItEvenOnANodeItDoesNotOwn) {
  int calls = 0;
  engine::Node& foreign = canvas.root().createChild("Foreign");
  foreign.setPosition({540, 960});
  foreign.setSize({200, 200});
  foreign.setHitShape(engine::HitShape::rectangle());
  {
    // Owns no node: the tap handler sits on a node made by the test, so removing the screen's own
    // nodes could not end it.
    struct Tapper : Screen {
      Tapper(ShellContext c, engine::Node& n, int& calls) : Screen(c) {
        onTap(n, [&calls](const engine::PointerEventData&) { ++calls; });
      }
    } tapper(context, foreign, calls);
    engine::SceneDriver driver(scene);
    driver.tap(foreign);
    while (driver.beforeFrame()) loop.step(engine::kFrame60);
    loop.step(engine::kFrame60);
    EXPECT_EQ(calls, 1);
  }
  engine::SceneDriver driver(scene);
  // The node is still there and hit by the tap, but the count must stay at the 1 from the first
  // tap.
  driver.tap(foreign);
  while (driver.beforeFrame()) loop.step(engine::kFrame60);
  loop.step(engine::kFrame60);
  EXPECT_EQ(calls, 1);
}

// Drags and bus observers are bound like taps: they end with the screen.
TEST_F(ScreenTest, DragsAndBusObserversOfAScreenEndWithIt) {
  engine::Node& strip = canvas.root().createChild("Strip");
  strip.setPosition({540, 960});
  strip.setSize({400, 400});
  strip.setHitShape(engine::HitShape::rectangle());
  std::vector<std::string> seen;
  struct Dragger : Screen, NotificationObserver {
    Dragger(ShellContext c, engine::Node& n, std::vector<std::string>& seen) : Screen(c) {
      onDrag(n, {.begin = [&seen](const engine::PointerEventData&) { seen.push_back("begin"); },
                 .end = [&seen](const engine::PointerEventData&) { seen.push_back("end"); }});
      SetHandler("ScreenTestPing", [&seen] { seen.push_back("ping"); });
      observe(*this, "ScreenTestPing");
    }
  };
  auto dragAcross = [&] {
    engine::SceneDriver driver(scene);
    driver.dragBetween({440, 960}, {640, 960});
    while (driver.beforeFrame()) loop.step(engine::kFrame60);
    loop.step(engine::kFrame60);
  };
  NotificationCenter& bus = NotificationCenter::DefaultCenter();
  {
    Dragger dragger(context, strip, seen);
    dragAcross();
    bus.PostNotification(nullptr, "ScreenTestPing");
    EXPECT_EQ(seen, (std::vector<std::string>{"begin", "end", "ping"}));
    // Shows that the subscription existed, which gives the zero after the block its meaning.
    EXPECT_EQ(bus.ObserverCount("ScreenTestPing"), 1u);
  }
  EXPECT_EQ(bus.ObserverCount("ScreenTestPing"), 0u) << "the screen's subscription undid itself";
  dragAcross();
  bus.PostNotification(nullptr, "ScreenTestPing");
  // Still the three entries from before: neither the second drag nor the second ping added one.
  EXPECT_EQ(seen.size(), 3u);
}

// Registrations act as a stack, and each leaves it by going out of scope or by reset(). One
// dispatch runs one handler, so the three logged names come from three dispatches.
TEST(BackKeysTest, TheTopMostLiveRegistrationTakesTheKey) {
  BackKeys keys;
  std::vector<std::string> log;
  // With nothing registered the key is not taken, and dispatch() reports that with false.
  EXPECT_FALSE(keys.dispatch());
  auto base = keys.push([&] { log.push_back("base"); });
  auto popup = keys.push([&] { log.push_back("popup"); });
  {
    auto box = keys.push([&] { log.push_back("box"); });
    EXPECT_TRUE(keys.dispatch());
  }
  keys.dispatch();
  popup.reset();
  keys.dispatch();
  EXPECT_EQ(log, (std::vector<std::string>{"box", "popup", "base"}));
  EXPECT_FALSE(popup.active());
  EXPECT_TRUE(base.active());
}

TEST(BackKeysTest, AHandlerMayDropItsOwnRegistration) {
  BackKeys keys;
  int base = 0;
  auto bottom = keys.push([&] { ++base; });
  // Declared before the push so that the handler can capture it by reference and reset it while it
  // is running.
  BackKeys::Registration top;
  top = keys.push([&] { top.reset(); });
  keys.dispatch();
  EXPECT_EQ(keys.size(), 1u);
  // The first dispatch ran only the top handler, which removed itself; this one reaches the bottom
  // handler, hence a count of exactly 1.
  keys.dispatch();
  EXPECT_EQ(base, 1);
  // Moving hands the registration over: the new object keeps it active and the old one no longer
  // holds it.
  BackKeys::Registration moved = std::move(bottom);
  EXPECT_TRUE(moved.active());
  EXPECT_FALSE(bottom.active());
}

}  // namespace
}  // namespace kalvor
