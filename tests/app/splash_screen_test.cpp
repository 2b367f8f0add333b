/*
 * Steps a splash screen through its entrance, idle and fade-out on a simulated clock and checks
 * the scene it leaves behind. The splash writes its layer and nodes into a Scene and hands its
 * animations to the loop's tweens, so nothing moves until a test steps the loop. The checks read
 * alpha, scale, position and opacity back from the scene, not from the splash. The last test
 * builds its own objects because it has to destroy the splash while the loop still runs.
 */
#include "app/splash_screen.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/loop/loop.h"

namespace kalvor::app {
namespace {

class SplashScreenTest : public ::testing::Test {
 protected:
  // The loop takes the scene and the splash takes both, so the members must stay declared in this
  // order; destruction then runs backwards, splash first.
  SplashScreenTest() : loop_(&scene_), splash_(scene_, loop_.tweens()) {}
  engine::Scene scene_;
  engine::Loop loop_;
  SplashScreen splash_;
};

TEST_F(SplashScreenTest, ShowsTheTitleOverTheBackground) {
  splash_.show();
  auto* layer = scene_.layer("Splash");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->space(), engine::Space::Canvas);
  auto* background = scene_.find("Splash/SplashBackground");
  ASSERT_NE(background, nullptr);
  ASSERT_NE(background->sprite(), nullptr);
  EXPECT_EQ(background->sprite()->asset, "SplashBackground");
  auto* title = scene_.findByName("Title");
  ASSERT_NE(title, nullptr);
  ASSERT_NE(title->text(), nullptr);
  EXPECT_EQ(title->text()->text, "کالور");
  EXPECT_TRUE(title->text()->bold);
}

TEST_F(SplashScreenTest, EntranceRisesGrowsAndFadesIn) {
  splash_.show();
  auto* group = scene_.find("Splash/TitleGroup");
  ASSERT_NE(group, nullptr);
  // A single frame barely starts the entrance: the group is still almost transparent, short of its
  // resting height and small.
  loop_.step(engine::kFrame60);
  EXPECT_LT(group->alpha(), 0.2f);
  EXPECT_LT(group->position().y, SplashScreen::kTitleY);
  EXPECT_LT(group->scale().x, 0.7f);

  loop_.runFor(SplashScreen::kEntranceSeconds / 2);
  EXPECT_FALSE(splash_.entranceFinished());
  EXPECT_GT(group->alpha(), 0.5f);

  // The two halves add up to the whole entrance; the extra 0.05 s absorbs the rounding of time to
  // whole frames.
  loop_.runFor(SplashScreen::kEntranceSeconds / 2 + 0.05);
  EXPECT_TRUE(splash_.entranceFinished());
  EXPECT_FLOAT_EQ(group->alpha(), 1.f);
  EXPECT_NEAR(group->position().y, SplashScreen::kTitleY, 0.01f);
  EXPECT_NEAR(group->rotation(), 0.f, 0.01f);
  // Afterwards it breathes between 1 and 1.04.
  for (int i = 0; i < 200; ++i) {
    // 200 frames are about 3.3 s of breathing; the limits leave 0.001 around the range for float
    // error.
    loop_.step(engine::kFrame60);
    EXPECT_GE(group->scale().x, 0.999f);
    EXPECT_LE(group->scale().x, 1.041f);
  }
}

TEST_F(SplashScreenTest, HideFadesOutInHalfASecond) {
  splash_.show();
  loop_.runFor(2);
  int done = 0;
  splash_.hide([&] { ++done; });
  loop_.runFor(0.25);
  auto* layer = scene_.layer("Splash");
  // 0.25 s of a 0.5 s fade leaves half the opacity; 0.1 of slack equals 0.05 s, or three frames.
  EXPECT_NEAR(layer->opacity(), 0.5f, 0.1f);
  EXPECT_TRUE(layer->visible());
  loop_.runFor(0.3);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(layer->visible());
  // Shown again, it is whole.
  splash_.show();
  EXPECT_TRUE(layer->visible());
  EXPECT_FLOAT_EQ(layer->opacity(), 1.f);
}

TEST_F(SplashScreenTest, ShowCancelsAHideStillFading) {
  splash_.show();
  loop_.runFor(2);
  int done = 0;
  splash_.hide([&] { ++done; });
  loop_.runFor(0.2);
  splash_.show();
  // The fade had 0.3 s left, so one more second would have finished it and raised the count if
  // show had not cancelled it.
  loop_.runFor(1);
  auto* layer = scene_.layer("Splash");
  EXPECT_TRUE(layer->visible());
  EXPECT_FLOAT_EQ(layer->opacity(), 1.f);
  EXPECT_EQ(done, 0);
}

TEST(SplashScreenLifeTest, ASplashGoneBeforeItsTweensEndIsNotCalledBack) {
  engine::Scene scene;
  engine::Loop loop(&scene);
  auto splash = std::make_unique<SplashScreen>(scene, loop.tweens());
  splash->show();
  loop.runFor(SplashScreen::kEntranceSeconds / 2);
  splash.reset();  // the entrance's completion would write into it
  loop.runFor(SplashScreen::kEntranceSeconds);
  // The title stays where the entrance left it; nothing breathes on.
  auto* group = scene.find("Splash/TitleGroup");
  ASSERT_NE(group, nullptr);
  // Two samples a second apart must match, which shows that no breathing tween was started after
  // the splash had gone.
  const float scale = group->scale().x;
  loop.runFor(1);
  EXPECT_FLOAT_EQ(group->scale().x, scale);
}

}  // namespace
}  // namespace kalvor::app
