/*
 * Drives the splash, the first start's intro, the loading overlay and the error boxes on simulated
 * time. The actions given to the popups only count their calls, so a test reads from the counters
 * when the HUD or the main menu was asked for. A hidden splash leads either to the intro or
 * straight to the menu, depending on the stored IntroPlayed value, which is why the tests about
 * the doors store it first.
 */
#include "game/shell/loading_and_error_popups.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/core/tags_and_prefs.h"
#include "game/testing/game_driver.h"
#include "shell_fixture.h"

namespace kalvor {
namespace {

class LoadingAndErrorPopupsTest : public shell_test::ShellFixture {
 protected:
  LoadingAndErrorPopupsTest() {
    LoadingAndErrorPopups::Actions a;
    a.initializeHud = [this] { ++hudInitialised; };
    a.loadMainMenu = [this] { ++mainMenuLoads; };
    a.playIntroMusic = [this] { ++introMusic; };
    a.playLineSound = [this] { ++lineSounds; };
    popups = std::make_unique<LoadingAndErrorPopups>(context, canvas, backKeys, a);
  }
  void frames(int n) { loop.runFrames(n, engine::kFrame60); }
  engine::Node* find(std::string_view path) { return engine::SceneDriver::find(scene, path); }

  TestServices services;
  engine::Services platform = services.services();
  ShellContext context{scene, loop, platform};
  BackKeys backKeys;
  int hudInitialised = 0;
  int mainMenuLoads = 0;
  int introMusic = 0;
  int lineSounds = 0;
  // Declared last so that it is destroyed first: its actions write to the counters above, and it
  // was built with the context and the back keys.
  std::unique_ptr<LoadingAndErrorPopups> popups;
};

TEST_F(LoadingAndErrorPopupsTest, TheSplashShowsTheTitleOverTheBackground) {
  popups->ShowSplashScreen();
  auto* layer = scene.layer("Splash");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->space(), engine::Space::Canvas);
  auto* background = find("Splash/SplashScreen/SplashBackground");
  ASSERT_NE(background, nullptr);
  ASSERT_NE(background->sprite(), nullptr);
  EXPECT_EQ(background->sprite()->asset, "SplashBackground");
  auto* title = find("#SplashTitle");
  ASSERT_NE(title, nullptr);
  ASSERT_NE(title->text(), nullptr);
  EXPECT_EQ(title->text()->text, "کالور");
  EXPECT_TRUE(title->text()->bold);
  EXPECT_TRUE(popups->splashShown());
}

TEST_F(LoadingAndErrorPopupsTest, TheTitleRisesGrowsAndFadesInThenBreathes) {
  popups->ShowSplashScreen();
  auto* group = find("#SplashTitleGroup");
  ASSERT_NE(group, nullptr);
  // The show has already put the group 140 below its place of rest, so the resting height is
  // worked out here, before a frame moves it.
  const float restY = group->position().y + 140;
  frames(1);
  EXPECT_LT(group->alpha(), 0.2f);
  EXPECT_LT(group->position().y, restY);
  EXPECT_LT(group->scale().x, 0.7f);
  // One frame and 0.6 s in, the entrance is still going; with the 0.65 s below, about 1.27 s in
  // all, it must be over.
  loop.runFor(0.6);
  EXPECT_FALSE(popups->splashEntranceFinished());
  EXPECT_GT(group->alpha(), 0.5f);
  loop.runFor(0.65);
  EXPECT_TRUE(popups->splashEntranceFinished());
  EXPECT_FLOAT_EQ(group->alpha(), 1.f);
  EXPECT_NEAR(group->position().y, restY, 0.01f);
  EXPECT_NEAR(group->rotation(), 0.f, 0.01f);
  // At 60 frames a second this is a little over 3.3 s of breathing, in which the scale may go from
  // 1 to 1.04 but not below rest; the bounds leave a little room for rounding.
  for (int i = 0; i < 200; ++i) {
    frames(1);
    EXPECT_GE(group->scale().x, 0.999f);
    EXPECT_LE(group->scale().x, 1.041f);
  }
}

TEST_F(LoadingAndErrorPopupsTest, HidingFadesInHalfASecondThenOpensTheDoors) {
  services.prefs.setInt(TagsAndPrefs::IntroPlayed, 1);
  popups->ShowSplashScreen();
  loop.runFor(2);
  popups->HideSplashScreen();
  // Half of the fade: the alpha is near 0.5 and the splash still counts as shown, so nothing has
  // been asked for yet.
  loop.runFor(0.25);
  auto* picture = find("Splash/SplashScreen");
  EXPECT_NEAR(picture->alpha(), 0.5f, 0.1f);
  EXPECT_TRUE(popups->splashShown());
  EXPECT_EQ(mainMenuLoads, 0);
  loop.runFor(0.3);
  EXPECT_FALSE(popups->splashShown());
  EXPECT_FALSE(popups->introShown());
  EXPECT_EQ(hudInitialised, 1);
  EXPECT_EQ(mainMenuLoads, 1);
  // From 0.6 s on the doors slide apart for 3 s; then the splash layer goes.
  auto* left = find("#Door_Left");
  auto* right = find("#Door_Right");
  const float leftX = left->position().x;
  const float rightX = right->position().x;
  // The 0.6 s counts from the end of the fade, not from the hide: at 0.25 + 0.3 + 0.5 = 1.05 s the
  // doors are still closed. The 3.2 s below lead to 4.25 s, just past their end at about 0.5 + 0.6
  // + 3 = 4.1 s.
  loop.runFor(0.5);
  EXPECT_FLOAT_EQ(left->position().x, leftX);
  loop.runFor(3.2);
  EXPECT_NEAR(left->position().x, leftX - LoadingAndErrorPopups::kDoorTravel, 0.01f);
  EXPECT_NEAR(right->position().x, rightX + LoadingAndErrorPopups::kDoorTravel, 0.01f);
  EXPECT_FALSE(scene.layer("Splash")->visible());
}

TEST_F(LoadingAndErrorPopupsTest, ShowingAgainCallsOffAHideStillFading) {
  services.prefs.setInt(TagsAndPrefs::IntroPlayed, 1);
  popups->ShowSplashScreen();
  loop.runFor(2);
  popups->HideSplashScreen();
  loop.runFor(0.2);
  // The hide is 0.2 s into its fade. A show that only put the alpha back would still let the fade
  // end and ask for the main menu; the second that follows is long enough for that to come out.
  popups->ShowSplashScreen();
  loop.runFor(1);
  EXPECT_TRUE(popups->splashShown());
  EXPECT_FLOAT_EQ(find("Splash/SplashScreen")->alpha(), 1.f);
  EXPECT_EQ(mainMenuLoads, 0);
}

TEST_F(LoadingAndErrorPopupsTest, TheFirstStartPlaysTheIntroAndStoresIt) {
  popups->ShowSplashScreen();
  popups->HideSplashScreen();
  // No IntroPlayed was stored, so the end of the fade brings the intro where the other tests get
  // the main menu.
  loop.runFor(0.6);
  ASSERT_TRUE(popups->introShown());
  EXPECT_EQ(introMusic, 1);
  EXPECT_EQ(lineSounds, 1);
  EXPECT_EQ(mainMenuLoads, 0);
  popups->PlayNext();
  EXPECT_EQ(lineSounds, 2);
  // The third picture moves on by itself after its wait.
  popups->PlayNext();
  loop.runFor(LoadingAndErrorPopups::kIntroStepSeconds + 0.05);
  EXPECT_FALSE(popups->introShown());
  // Three sounds in all, one for each picture, show that the end of the intro plays none.
  EXPECT_EQ(services.prefs.getInt(TagsAndPrefs::IntroPlayed, 0), 1);
  EXPECT_EQ(mainMenuLoads, 1);
  EXPECT_EQ(lineSounds, 3);
}

TEST_F(LoadingAndErrorPopupsTest, ErrorBoxesStackAndCloseOneByOne) {
  popups->ShowErrorMessage("یک");
  popups->ShowErrorMessage("دو");
  EXPECT_EQ(popups->openErrorBoxes(), 2);
  loop.runFor(1);
  auto boxes = find("#ErrorBoxes")->children();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1]->findByName("Content")->text()->text, "دو");
  EXPECT_NE(boxes[0]->position(), boxes[1]->position());
  // The back key closes the top one; a tap closes the other.
  ASSERT_TRUE(backKeys.dispatch());
  // The count drops as soon as the key is handled, but the box's node may still be on its way out,
  // so the children are counted half a second later.
  EXPECT_EQ(popups->openErrorBoxes(), 1);
  loop.runFor(0.5);
  EXPECT_EQ(find("#ErrorBoxes")->childCount(), 1);
  EXPECT_EQ(find("#ErrorBoxes")->child(0)->findByName("Content")->text()->text, "یک");
  engine::SceneDriver driver(scene);
  driver.tap(*find("#ErrorClose"));
  while (driver.beforeFrame()) frames(1);
  loop.runFor(0.5);
  EXPECT_EQ(popups->openErrorBoxes(), 0);
  EXPECT_EQ(find("#ErrorBoxes")->childCount(), 0);
  // With the last box its back action must go too, or the key would be swallowed by a box that is
  // no longer there.
  EXPECT_FALSE(backKeys.dispatch());
}

TEST_F(LoadingAndErrorPopupsTest, TheLoadingOverlayShowsAndCloses) {
  popups->ShowLoadingMessage("map");
  EXPECT_TRUE(popups->loadingShown());
  popups->CloseLoadingScreen();
  EXPECT_FALSE(popups->loadingShown());
}

TEST_F(LoadingAndErrorPopupsTest, TheLoadingOverlayShowsTheCallersText) {
  auto shown = [this] { return find("#LoadingText")->text()->text; };
  popups->ShowLoadingMessage("در حال ارسال اطلاعات");
  EXPECT_EQ(shown(), "در حال ارسال اطلاعات");
  popups->CloseLoadingScreen();
  // Without a text of its own the overlay asks for a moment's patience.
  popups->ShowLoadingMessage("");
  EXPECT_EQ(shown(), "کمی صبر کن…");
}

TEST_F(LoadingAndErrorPopupsTest, TheDoorsTakeTouchesUntilTheyHaveOpened) {
  services.prefs.setInt(TagsAndPrefs::IntroPlayed, 1);
  popups->ShowSplashScreen();
  loop.runFor(1);
  popups->HideSplashScreen();
  loop.runFor(0.6);
  ASSERT_FALSE(popups->splashShown());
  // The splash picture has gone; the closed doors still take every touch.
  const engine::Node* top = scene.input().hitTest({540, 960});
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->name(), "FirstLoadingShadow");
  EXPECT_FALSE(popups->doorsOpened());
  loop.runFor(3.7);
  EXPECT_TRUE(popups->doorsOpened());
  EXPECT_EQ(scene.input().hitTest({540, 960}), nullptr);
}

TEST_F(LoadingAndErrorPopupsTest, GoneBeforeItsTweensEndNothingCallsIntoIt) {
  popups->ShowSplashScreen();
  loop.runFor(0.6);
  popups->ShowErrorMessage("خطا");
  popups.reset();  // the entrance's completion would write into it
  // The destructor has to stop the tweens and routines, remove the layer and give up the error
  // box's back action; two seconds let anything left over run into the object that is gone.
  loop.runFor(2);
  EXPECT_EQ(scene.layer("Splash"), nullptr);
  EXPECT_EQ(tweens.activeCount(), 0);
  EXPECT_EQ(loop.routines().runningCount(), 0);
  EXPECT_FALSE(backKeys.dispatch());
}

}  // namespace
}  // namespace kalvor
