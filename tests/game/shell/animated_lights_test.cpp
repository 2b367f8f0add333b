/*
 * Checks lights made of a lamp picture and a glow: the picture follows type, colour and state,
 * while the glow's colour and brightness move by tweens on simulated time. A typical test adds a
 * light under the canvas, starts a change, steps the clock with run and reads the glow part way
 * and at the end. The lights of a test share one CustomLight for names, sizes and colours, and the
 * fixture's tweens. That sharing lets the last test see whether a destroyed light left a fade
 * behind.
 */
#include "game/shell/animated_lights.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "shell_fixture.h"

namespace kalvor {
namespace {

using engine::Vec2;
// Room for float rounding in values reached by tweening.
constexpr float kTol = 1e-4f;

// Leaves alpha out, because the glow's alpha is its brightness and is faded separately from its
// colour.
void ExpectColorNear(engine::Color a, engine::Color b) {
  EXPECT_NEAR(a.r, b.r, kTol);
  EXPECT_NEAR(a.g, b.g, kTol);
  EXPECT_NEAR(a.b, b.b, kTol);
}

class AnimatedLightsTest : public shell_test::ShellFixture {
 protected:
  // Each call adds a further node, so in tests that loop the earlier lights stay alive beside the
  // new one. With on false the light starts dark.
  AnimatedLights& addLight(LightType type, LightColor color, bool on = true) {
    return canvas.root().createChild("Light").addComponent<AnimatedLights>(tweens, set, type, color,
                                                                           on);
  }
  CustomLight set;
};

TEST_F(AnimatedLightsTest, LampPicturesAreNamedByTypeAndColour) {
  struct Case {
    LightType type;
    LightColor color;
    std::string lamp;
    std::string off;
  };
  // Just the neon circles have a picture for the off state, one for each metal and none by colour.
  // The other types give an empty name.
  const std::vector<Case> cases = {
      {LightType::FrontLightSmall, LightColor::Red, "FrontPointLight_Small_Red", ""},
      {LightType::FrontLightBig, LightColor::Blue, "FrontPointLight_Big_Blue", ""},
      {LightType::SideLightNormal, LightColor::Green, "SideLight_Normal_Green", ""},
      {LightType::SideLightGolden, LightColor::Blue, "SideLight_Golden_Blue", ""},
      {LightType::LinearLight, LightColor::Green, "LinearLight_Green", ""},
      {LightType::NeonCircleBronze, LightColor::Red, "CircleNeon_Bronze_Red",
       "CircleNeon_Bronze_Off"},
      {LightType::NeonCircleGolden, LightColor::Green, "CircleNeon_Golden_Green",
       "CircleNeon_Golden_Off"},
      {LightType::NeonCircleViolet, LightColor::Red, "CircleNeon_Violet_Red",
       "CircleNeon_Violet_Off"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(set.LampSprite(c.type, c.color), c.lamp);
    EXPECT_EQ(set.OffSprite(c.type), c.off);
  }
}

TEST_F(AnimatedLightsTest, ALightStartsWithItsLampAndGlowColour) {
  const std::vector<std::pair<LightColor, engine::Color>> cases = {
      {LightColor::Red, set.RedColor},
      {LightColor::Blue, set.BlueColor},
      {LightColor::Green, set.GreenColor},
  };
  for (const auto& [color, glowColor] : cases) {
    AnimatedLights& light = addLight(LightType::SideLightGolden, color);
    ASSERT_NE(light.lamp(), nullptr);
    ASSERT_NE(light.glow(), nullptr);
    const engine::SpriteContent* lamp = light.lamp()->sprite();
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->asset, set.LampSprite(LightType::SideLightGolden, color));
    EXPECT_EQ(lamp->size, set.LampSize(LightType::SideLightGolden));
    ASSERT_NE(light.glow()->sprite(), nullptr);
    EXPECT_EQ(light.glow()->sprite()->asset, "LightGlow");
    EXPECT_EQ(light.glow()->color(), glowColor);
    EXPECT_EQ(light.glow()->alpha(), 1.0f);
    EXPECT_EQ(light.glow()->siblingIndex(), 0);  // under the lamp
  }
}

TEST_F(AnimatedLightsTest, ALightAddedHiddenComesUpWhenFirstUsed) {
  engine::Node& hidden = canvas.root().createChild("Hidden");
  hidden.setActive(false);
  // On an inactive node the component isn't started yet, so it has neither lamp nor glow.
  auto& light = hidden.addComponent<AnimatedLights>(tweens, set, LightType::LinearLight,
                                                    LightColor::Blue, false);
  EXPECT_EQ(light.lamp(), nullptr);
  // The first use builds the nodes even though the light is still hidden. A caller may therefore
  // set a light before its screen is shown.
  light.SetLightOn(0, 0.7f);
  ASSERT_NE(light.lamp(), nullptr);
  EXPECT_EQ(light.lamp()->sprite()->asset, "LinearLight_Blue");
  run(0.1);
  EXPECT_NEAR(light.glow()->alpha(), 0.7f, kTol);
  hidden.setActive(true);  // no second set of nodes
  // One lamp and one glow: activation must notice that they were already built.
  EXPECT_EQ(hidden.childCount(), 2);
}

TEST_F(AnimatedLightsTest, ChangingColourSwapsTheLampAtOnceAndFadesTheGlow) {
  AnimatedLights& light = addLight(LightType::FrontLightBig, LightColor::Red);
  // Colours are also chosen by index: 1 is blue and 2 is green.
  light.ChangeLightColor(2, 1.0f);
  EXPECT_EQ(light.lightColor, LightColor::Green);
  EXPECT_EQ(light.lamp()->sprite()->asset, "FrontPointLight_Big_Green");
  run(0.5);
  // Halfway through a fade of one second, so the glow is the even mix of red and green.
  ExpectColorNear(light.glow()->color(), engine::lerp(set.RedColor, set.GreenColor, 0.5f));
  run(0.5);
  ExpectColorNear(light.glow()->color(), set.GreenColor);

  // Created before the bad calls, so that it catches what they log. An index out of range leaves
  // the colour as it was.
  engine::log::Capture capture;
  light.ChangeLightColor(7, 1.0f);  // no such colour
  light.ChangeLightColor(-1, 1.0f);
  EXPECT_EQ(light.lightColor, LightColor::Green);
  EXPECT_TRUE(capture.contains("no light colour 7"));

  light.lightColor = LightColor::Blue;
  // Without arguments it applies the colour already in the field, at once and without a fade.
  light.ChangeLightColor();
  EXPECT_EQ(light.glow()->color(), set.BlueColor);
  EXPECT_EQ(light.lamp()->sprite()->asset, "FrontPointLight_Big_Blue");
}

TEST_F(AnimatedLightsTest, OnAndOffFadeTheGlowToTheBrightness) {
  AnimatedLights& light = addLight(LightType::FrontLightSmall, LightColor::Red);
  engine::Tween off = light.SetLightOff(1.0f, 0.2f);
  EXPECT_FALSE(light.lightIsOn);
  run(0.5);
  // Halfway from 1 to 0.2 is 0.6.
  EXPECT_NEAR(light.glow()->alpha(), 0.6f, kTol);
  EXPECT_TRUE(off.active());
  run(0.5);
  EXPECT_FALSE(off.active());
  EXPECT_NEAR(light.glow()->alpha(), 0.2f, kTol);
  engine::Tween on = light.SetLightOn(0.4f, 0.9f);
  EXPECT_TRUE(light.lightIsOn);
  run(0.4);
  EXPECT_NEAR(light.glow()->alpha(), 0.9f, kTol);
  EXPECT_FALSE(on.active());
}

TEST_F(AnimatedLightsTest, ALaterFadeReplacesTheRunningOne) {
  AnimatedLights& light = addLight(LightType::FrontLightSmall, LightColor::Red);
  engine::Tween off = light.SetLightOff(1.0f, 0);
  run(0.5);
  light.SetLightOn(0.5f, 1);
  // Starting the new fade ends the old one at once. If both ran, they would pull the same alpha in
  // opposite directions.
  EXPECT_FALSE(off.active());
  run(0.5);
  EXPECT_EQ(light.glow()->alpha(), 1.0f);
  // Runs past the point where the first fade would have ended, to show that it no longer pulls the
  // glow to 0.
  run(1);
  EXPECT_EQ(light.glow()->alpha(), 1.0f);
}

TEST_F(AnimatedLightsTest, NeonCircleShowsItsOffPictureWhileOff) {
  AnimatedLights& light = addLight(LightType::NeonCircleViolet, LightColor::Red);
  light.SetLightOff(0.5f, 0);
  EXPECT_EQ(light.lamp()->sprite()->asset, "CircleNeon_Violet_Red");  // until dark
  run(0.5);
  EXPECT_EQ(light.lamp()->sprite()->asset, "CircleNeon_Violet_Off");
  // Changing colour while off must not light the lamp. The new colour is kept, and the blue
  // picture appears with the next SetLightOn, before its fade has run.
  light.ChangeLightColor(1, 0);
  EXPECT_EQ(light.lamp()->sprite()->asset, "CircleNeon_Violet_Off");
  light.SetLightOn(0.5f, 1);
  EXPECT_EQ(light.lamp()->sprite()->asset, "CircleNeon_Violet_Blue");
}

TEST_F(AnimatedLightsTest, BlinkDimsToZeroAndBackWithinTwiceTheBlinkTime) {
  struct Case {
    bool on;
    float away;
    float back;
  };
  // A lit light dips to 0 and returns to 1; a dark one flashes to 1 and returns to 0. With 0.3
  // each way the blink is over at 0.6.
  for (const Case& c : {Case{true, 0, 1}, Case{false, 1, 0}}) {
    SCOPED_TRACE(c.on);
    AnimatedLights& light = addLight(LightType::LinearLight, LightColor::Green, c.on);
    EXPECT_EQ(light.glow()->alpha(), c.back);
    engine::Tween blink = light.MakeLightBlink(0.3f);
    run(0.3);
    EXPECT_NEAR(light.glow()->alpha(), c.away, kTol);
    run(0.3);
    EXPECT_FALSE(blink.active());
    EXPECT_NEAR(light.glow()->alpha(), c.back, kTol);
    // A blink is passing: the light's own on or off state isn't touched.
    EXPECT_EQ(light.lightIsOn, c.on);
  }
}

TEST_F(AnimatedLightsTest, ADestroyedLightEndsItsFades) {
  AnimatedLights& light = addLight(LightType::FrontLightSmall, LightColor::Red);
  // Starts a blink, a brightness fade and a colour fade, so that each kind is under way when the
  // node goes.
  engine::Tween blink = light.MakeLightBlink(1);
  engine::Tween off = light.SetLightOff(1, 0);
  light.ChangeLightColor(1, 1);
  light.node().destroy();
  run(2);
  // The handles can still be asked after the light is gone; the light reference itself can't be
  // used any more.
  EXPECT_FALSE(blink.active());
  EXPECT_FALSE(off.active());
  EXPECT_EQ(tweens.activeCount(), 0);
}

}  // namespace
}  // namespace kalvor
