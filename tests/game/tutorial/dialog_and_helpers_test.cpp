// The dialog box and the tutorial's helpers through the game: speakers and
// facing, the continue event, the attention bounce, the backdrop and touch
// block, the ring highlighter and every motion of the finger.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/space.h"
#include "game/core/level_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/shell/ui_hud.h"
#include "game/testing/game_driver.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor {
namespace {

// Runs the whole game through GameDriver, brought to its main menu with the intro already behind
// it and the tutorial at phase 12. The tests then call the tutorial's helpers directly and use the
// driver for taps and time.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services.storePastTheIntro(12);
    driver = std::make_unique<GameDriver>(services);
    // A fatal failure in SetUp() makes the framework skip the test body, so no test runs on a game
    // that never reached the menu.
    ASSERT_TRUE(driver->reachMainMenu());
  }
  TutorialAndDialogManager& tutorial() { return driver->game().tutorial(); }
  // A missing node gives a marker text, so the comparison fails with a readable message instead of
  // a null access, and an empty result means the node exists with nothing in it.
  std::string Text(std::string_view name) {
    const engine::Node* n = driver->find(name);
    return n && n->text() ? n->text()->text : "<no text node>";
  }
  // Returns the first id of each design event in the order sent, so a comparison with a list also
  // catches duplicates and strays.
  std::vector<std::string> DesignEvents() const {
    std::vector<std::string> out;
    for (const auto& e : services.analytics.events)
      if (e.kind == "design") out.push_back(e.ids.at(0));
    return out;
  }

  // Declared before the driver, which was built on it, so it is destroyed after it.
  TestServices services;
  std::unique_ptr<GameDriver> driver;
};

TEST_F(DialogTest, SpeakersNameTheirLabelAndFaceTheirSide) {
  struct Case {
    Speakers speaker;
    bool right;
    const char* name;
    const char* face;
  };
  const std::vector<Case> cases = {
      {Speakers::Kalvor_Happy, true, "کالور", "Speaker_Kalvor_Happy"},
      {Speakers::Kalvor_Clap, false, "کالور", "Speaker_Kalvor_Clap"},
      {Speakers::King_Deceased, true, "روح شاه", "Speaker_King_Deceased"},
      {Speakers::Minister_Angry, false, "وزیر بدجنس", "Speaker_Minister_Angry"},
      {static_cast<Speakers>(42), true, "وزیر بدجنس", "Speaker_Minister_Happy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The three flags are, in order, whether this is the last dialog, whether the backdrop is
    // shown, and whether the speaker stands on the right.
    tutorial().ShowDialog(3, c.speaker, "سلام", false, true, c.right);
    driver->tick(0.2);
    EXPECT_TRUE(tutorial().dialogBox().open());
    EXPECT_EQ(Text("#DialogName"), c.name);
    EXPECT_EQ(Text("#DialogText"), "سلام");
    EXPECT_EQ(driver->find("#DialogContinue")->find("Label")->text()->text, "ادامه");
    const engine::Node& character = *driver->find("#DialogCharacter");
    EXPECT_EQ(character.sprite()->asset, c.face);
    // The left side uses the same picture mirrored by a scale of -1.
    EXPECT_EQ(character.scale().x, c.right ? 1.f : -1.f);
    // The name plate stands on the other side.
    const float plateX = driver->find("#DialogNamePlate")->position().x;
    EXPECT_EQ(plateX < character.position().x, c.right);
    EXPECT_TRUE(tutorial().blackBackgroundShown());
    ASSERT_TRUE(driver->tap("#DialogContinue"));
    // A dialog that is not the last becomes ready between 0.4 and 0.6 s after the tap, so each
    // case is finished before the next one opens.
    driver->tick(0.6);
    EXPECT_TRUE(tutorial().readyForNext);
  }
}

TEST_F(DialogTest, ContinueSendsTheTutorialDialogsNumberAndOnlyOnce) {
  tutorial().ShowDialog(7, Speakers::King_Deceased, "یک", false, true, true);
  EXPECT_FALSE(tutorial().readyForNext);
  driver->tick(0.2);
  ASSERT_TRUE(driver->tap("#DialogContinue"));
  // The tap itself still succeeds; that it counted for nothing shows in the event list at the end,
  // which holds number 7 once.
  ASSERT_TRUE(driver->tap("#DialogContinue"));  // a second tap counts for nothing
  EXPECT_EQ(Text("#DialogText"), "");
  driver->tick(0.4);
  EXPECT_FALSE(tutorial().readyForNext);
  driver->tick(0.2);
  EXPECT_TRUE(tutorial().readyForNext);
  EXPECT_TRUE(tutorial().dialogBox().open());  // the next dialog follows

  tutorial().ShowDialog(41, Speakers::Kalvor_Happy, "دو", true, false, true);
  EXPECT_FALSE(tutorial().blackBackgroundShown());
  driver->tick(0.2);
  ASSERT_TRUE(driver->tap("#DialogContinue"));
  // The last dialog takes longer than the others: still open and not ready at 0.9 s, closed and
  // ready at 1.1 s.
  driver->tick(0.9);
  EXPECT_TRUE(tutorial().dialogBox().open());
  EXPECT_FALSE(tutorial().readyForNext);
  driver->tick(0.2);
  EXPECT_FALSE(tutorial().dialogBox().open());  // the last one closes after 1 s
  EXPECT_TRUE(tutorial().readyForNext);

  // A story dialog sends nothing.
  tutorial().ShowDialog(Speakers::Minister_Excited, "سه", true, true, false);
  driver->tick(0.2);
  ASSERT_TRUE(driver->tap("#DialogContinue"));
  driver->tick(1.2);
  // The dialog number is padded to four digits, 7 becoming 0007. The story overload takes no
  // number, so its answer adds no third entry.
  EXPECT_EQ(DesignEvents(), (std::vector<std::string>{"Clicked_Tutorial_DialogBox:0007",
                                                      "Clicked_Tutorial_DialogBox:0041"}));
}

TEST_F(DialogTest, AnUnansweredDialogBouncesOnceAfterSevenSeconds) {
  tutorial().ShowDialog(1, Speakers::Kalvor_Confused, "صبر", false, true, true);
  // The bounce is due at 7 s: none at 6.9 s, one at 7.3 s, and still one at 17.3 s because it does
  // not repeat.
  driver->tick(6.9);
  EXPECT_EQ(tutorial().dialogBox().attentionBounces(), 0);
  driver->tick(0.4);
  EXPECT_EQ(tutorial().dialogBox().attentionBounces(), 1);
  driver->tick(10);
  EXPECT_EQ(tutorial().dialogBox().attentionBounces(), 1);
  // An answered dialog does not bounce.
  ASSERT_TRUE(driver->tap("#DialogContinue"));
  tutorial().ShowDialog(2, Speakers::King_Deceased, "زود", false, true, true);
  driver->tick(3);
  ASSERT_TRUE(driver->tap("#DialogContinue"));
  // This is 11 s after the second dialog opened, well past its seven. The count runs on across
  // dialogs, so 1 is still the first dialog's bounce.
  driver->tick(8);
  EXPECT_EQ(tutorial().dialogBox().attentionBounces(), 1);
}

TEST_F(DialogTest, TheBlockSwallowsTouchesUntilUnblocked) {
  engine::Node* play = driver->find("#PlayButton");
  ASSERT_NE(play, nullptr);
  tutorial().BlockTouchBackground();
  EXPECT_TRUE(tutorial().touchesBlocked());
  // tap() reports success even when the block takes the touch, so the proof is that no fade to
  // another screen has started.
  ASSERT_TRUE(driver->tap("#PlayButton"));
  driver->tick(0.5);
  EXPECT_EQ(driver->game().levelManager().fadesRunning(), 0);
  tutorial().UnblockTouchBackground();
  EXPECT_FALSE(tutorial().touchesBlocked());
  ASSERT_TRUE(driver->tap("#PlayButton"));
  EXPECT_GT(driver->game().levelManager().fadesRunning(), 0);
  tutorial().ShowBlackBackground();
  tutorial().DoNotShowBlackBackground();
  EXPECT_FALSE(tutorial().blackBackgroundShown());
}

TEST_F(DialogTest, TheRingFollowsItsTargetUntilStopped) {
  ActionCircleHandler& ring = tutorial().actionCircle();
  engine::Node& target = *driver->find("#PlayButton");
  ring.ShowBlackBackground();
  // The backdrop was asked for separately above, yet StopShowCircleAction() below takes away both
  // it and the ring.
  ring.ShowCircleActionOn(target, 2.5f);
  driver->tick(0.1);
  EXPECT_TRUE(ring.circleShown());
  EXPECT_TRUE(ring.backgroundShown());
  EXPECT_EQ(ring.ring().position(), target.canvasRect().center());
  // The pulse only grows the ring from its given scale, so 2.5 is the lower bound at whatever
  // point it is read.
  EXPECT_GE(ring.ring().scale().x, 2.5f);
  target.setPosition(target.position() + engine::Vec2{0, 100});
  // One frame is enough for the ring to catch up, because the target's centre is read again while
  // the ring is shown.
  driver->frames(1);
  EXPECT_EQ(ring.ring().position(), target.canvasRect().center());
  ring.StopShowCircleAction();
  EXPECT_FALSE(ring.circleShown());
  EXPECT_FALSE(ring.backgroundShown());
}

// The ring keeps the scale it is given. Up to 3 (the first twelve phases) it
// is drawn 200 units a step; a larger one (5 on the stairs' machine button)
// would run off the screen, so its art circles the target with a margin,
// never smaller than the plain ring and never wider than 640 units.
TEST_F(DialogTest, ALargeRingFitsItsTargetAndTheSmallOnesKeepTheirSize) {
  ActionCircleHandler& ring = tutorial().actionCircle();
  engine::Node& target = driver->find("#PlayButton")->parent()->createChild("RingTarget");
  target.setPosition({880, 240});
  // Up to scale 3 the drawn width is scale times 200 whatever the target: 1.75 gives 350. At scale
  // 5 it follows the target: 338 is 1.3 times 260, while 60 would give 78 and is raised to 200,
  // and 900 would give 1170 and is cut to 640.
  struct Case {
    float scale;
    float targetSide;
    float drawn;
  } cases[] = {{1, 260, 200}, {1.5f, 100, 300}, {1.75f, 100, 350}, {2, 400, 400}, {2.5f, 100, 500},
               {3, 100, 600}, {5, 260, 338},    {5, 60, 200},      {5, 900, 640}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", target " << c.targetSide);
    // The target is wider than it is tall, so a ring fitted to the height would miss: for 260 the
    // height is 208, which times 1.3 gives about 270 instead of 338.
    target.setSize({c.targetSide, c.targetSide * 0.8f});
    ring.ShowCircleActionOn(target, c.scale);
    EXPECT_EQ(ring.scale(), c.scale);
    // The node keeps the scale it was given even when the art is drawn smaller, so the fitting
    // shows only in canvasRect().
    EXPECT_FLOAT_EQ(ring.ring().scale().x, c.scale);
    EXPECT_NEAR(ring.ring().canvasRect().width, c.drawn, 0.5f);
    EXPECT_EQ(ring.ring().position(), target.canvasRect().center());
    // The pulse stays on the art's size.
    driver->tick(0.6);
    // The pulse may add at most 15 percent to the drawn width, so a ring of 338 stays below about
    // 389.
    EXPECT_LE(ring.ring().canvasRect().width, c.drawn * 1.15f + 0.5f);
    ring.StopShowCircleAction();
  }
}

TEST_F(DialogTest, TheTappingFingerStaysOnTheCanvasAndWithASlidingCounter) {
  PointerFingerAnimations& finger = tutorial().pointerFinger();
  engine::Node& coins = *driver->find("#CoinIndicator");
  driver->tick(1);  // the top counters are in
  // Reads the finger's rectangle afresh on each call, so it can be asked again after every frame.
  auto onCanvas = [&finger] {
    const engine::Rect r = finger.finger().canvasRect();
    return r.min().x >= 0 && r.min().y >= 0 && r.max().x <= engine::kCanvasWidth &&
           r.max().y <= engine::kCanvasHeight;
  };
  // Above a counter at the top edge would be beyond it.
  finger.ShowClickOn(coins, ShowDirection::Top);
  // Checked on every frame, since the tapping motion moves the finger and a single sample could
  // miss the moment it leaves the canvas.
  for (int f = 0; f < 60; ++f) {
    driver->frames(1);
    ASSERT_TRUE(onCanvas()) << "frame " << f;
  }
  // A counter still sliding in is followed from frame to frame, not left behind.
  finger.ShowClickOn(coins, ShowDirection::Bot);
  driver->frames(1);
  coins.setPosition(coins.position() + engine::Vec2{0, -60});
  driver->frames(1);
  // Below the counter there is room, so the finger stands at exactly the usual offset from the
  // moved centre, with no correction to stay on the canvas.
  EXPECT_EQ(finger.finger().position(),
            coins.canvasRect().center() + PointerFingerAnimations::Offset(ShowDirection::Bot));
  EXPECT_TRUE(onCanvas());
  finger.StopShowClickOn();
}

TEST_F(DialogTest, EveryFingerMotionRunsUntilItsOwnStop) {
  PointerFingerAnimations& finger = tutorial().pointerFinger();
  using M = PointerFingerAnimations::Motion;
  engine::Node& a = *driver->find("#PlayButton");
  engine::Node& b = *driver->find("#ShopButton");
  const engine::Vec2 centreA = a.canvasRect().center();

  finger.ShowClickOn(a, ShowDirection::Bot);
  EXPECT_EQ(finger.motion(), M::Click);
  driver->tick(0.1);
  EXPECT_EQ(finger.finger().position(),
            centreA + PointerFingerAnimations::Offset(ShowDirection::Bot));
  // Each stop call ends only its own motion, so a script that finishes late cannot hide a finger
  // another one has since shown.
  finger.StopShowPointTo();  // another motion's stop leaves it
  EXPECT_TRUE(finger.shown());
  finger.StopShowClickOn();
  EXPECT_FALSE(finger.shown());

  finger.ShowPointTo(a, ShowDirection::MiddleRight, 1.5f, 2, 10, 20);
  driver->tick(0.1);
  EXPECT_EQ(finger.motion(), M::PointTo);
  EXPECT_EQ(finger.finger().scale().x, 1.5f);
  // Points from the right, swinging towards the target.
  EXPECT_GT(finger.finger().position().x, centreA.x);
  finger.StopShowPointTo();
  EXPECT_FALSE(finger.shown());

  finger.ShowDragAndDropOn(a, b);
  // Sampled in mid-drag: y falls on the way down, so the finger must be below the first button's
  // centre and not more than 80 units below the second's.
  driver->tick(0.2 + 0.5);
  EXPECT_EQ(finger.motion(), M::DragAndDrop);
  const float midway = finger.finger().position().y;
  EXPECT_LT(midway, centreA.y);  // on its way down to the bazaar button
  EXPECT_GT(midway, b.canvasRect().center().y - 80);
  driver->tick(5);
  EXPECT_TRUE(finger.shown());  // it repeats
  finger.StopShowDragAndDrop();
  EXPECT_FALSE(finger.shown());

  finger.ShowPointAndClick(a, b);
  driver->tick(1.05);
  EXPECT_EQ(finger.motion(), M::PointAndClick);
  // Only x is compared: by now the finger has reached the second button.
  EXPECT_NEAR(finger.finger().position().x, b.canvasRect().center().x, 1);
  finger.StopShowPointAndClick();
  EXPECT_EQ(finger.motion(), M::None);

  // A target that goes takes the finger with it.
  finger.ShowClickOn(a, ShowDirection::Top);
  a.setActive(false);
  driver->tick(1);
  EXPECT_FALSE(finger.shown());
}

TEST_F(DialogTest, GetActiveTutorialIsTheNextPhasesScript) {
  // An empty script will do, since the test only looks at which one is picked and which is
  // enabled.
  struct Script : TutorialPhaseScript {};
  auto& list = tutorial().tutorials;
  list.clear();
  for (int i = 0; i < 15; ++i) list.push_back(std::make_unique<Script>());
  // The two calls pick neighbours: in phase 12 this one returns index 12, the next phase's script,
  // while CheckForTutorialLevel() enables index 11, the current one's.
  EXPECT_EQ(tutorial().GetActiveTutorial(), list[12].get());  // phase 12: list index 12
  tutorial().CheckForTutorialLevel();
  EXPECT_TRUE(list[11]->enabled());
  EXPECT_FALSE(list[12]->enabled());
  driver->game().levelManager().tutorialPhase = TutorialPhase::Last;
  // After the last phase there is no next script, so callers must expect null.
  EXPECT_EQ(tutorial().GetActiveTutorial(), nullptr);
}

}  // namespace
}  // namespace kalvor
