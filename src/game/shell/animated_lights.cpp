/*
 * Draws a lamp and its glow as two child nodes and animates the glow with tweens. SetUp builds the
 * nodes once, and each public call that changes the light runs it first, so those calls work
 * before onEnable or start. ShowLamp picks the lamp picture from lightType, lightColor and
 * lightIsOn through the shared CustomLight set. Alpha fades and colour fades sit in separate
 * handles, so a recolour does not stop a switch or a blink.
 */
#include "game/shell/animated_lights.h"

#include <algorithm>

#include "game/core/handy_logger.h"

namespace kalvor {

namespace {

// Picture names of each type, by LightType.
constexpr const char* kTypeNames[kLightTypeCount] = {
    "FrontPointLight_Small", "FrontPointLight_Big", "SideLight_Normal",  "SideLight_Golden",
    "LinearLight",           "CircleNeon_Bronze",   "CircleNeon_Golden", "CircleNeon_Violet",
};
constexpr const char* kColorNames[kLightColorCount] = {"Red", "Blue", "Green"};

// Out-of-range values land on the nearest entry, so the table lookups stay in bounds: 9 becomes 7
// and -1 becomes 0.
int TypeIndex(LightType type) { return std::clamp(static_cast<int>(type), 0, kLightTypeCount - 1); }
int ColorIndex(LightColor color) {
  return std::clamp(static_cast<int>(color), 0, kLightColorCount - 1);
}

}  // namespace

std::string CustomLight::LampSprite(LightType type, LightColor color) const {
  return std::string(kTypeNames[TypeIndex(type)]) + "_" + kColorNames[ColorIndex(color)];
}

std::string CustomLight::OffSprite(LightType type) const {
  if (!IsNeonCircle(type)) return {};
  return std::string(kTypeNames[TypeIndex(type)]) + "_Off";
}

engine::Vec2 CustomLight::LampSize(LightType type) const { return lampSizes[TypeIndex(type)]; }

engine::Vec2 CustomLight::GlowSize(LightType type) const { return LampSize(type) * glowScale; }

engine::Color CustomLight::GlowColor(LightColor color) const {
  switch (color) {
    case LightColor::Blue:
      return BlueColor;
    case LightColor::Green:
      return GreenColor;
    default:
      return RedColor;
  }
}

bool CustomLight::IsNeonCircle(LightType type) {
  return type == LightType::NeonCircleBronze || type == LightType::NeonCircleGolden ||
         type == LightType::NeonCircleViolet;
}

AnimatedLights::AnimatedLights(engine::Tweener& tweens, const CustomLight& set, LightType type,
                               LightColor color, bool isOn)
    : lightType(type), lightColor(color), lightIsOn(isOn), customLight(set), tweens_(tweens) {}

void AnimatedLights::onEnable() { SetUp(); }

void AnimatedLights::start() { SetUp(); }

void AnimatedLights::SetUp() {
  if (setUp_) return;
  // Set before the nodes are made because ChangeLightColor() below calls SetUp again; the flag
  // ends that recursion and keeps a second Glow and Lamp from being added.
  setUp_ = true;
  engine::Node& glow = node().createChild("Glow");
  glow.setSprite(customLight.glowSprite, customLight.GlowSize(lightType));
  glow.setAlpha(lightIsOn ? 1.0f : 0.0f);
  glow_ = &glow;
  lamp_ = &node().createChild("Lamp");
  ChangeLightColor();
}

void AnimatedLights::ShowLamp() {
  engine::Node* lamp = lamp_.get();
  if (!lamp) return;
  const bool off = !lightIsOn && CustomLight::IsNeonCircle(lightType);
  lamp->setSprite(
      off ? customLight.OffSprite(lightType) : customLight.LampSprite(lightType, lightColor),
      customLight.LampSize(lightType));
}

void AnimatedLights::ChangeLightColor() {
  SetUp();
  ShowLamp();
  colorTween_.kill();
  if (engine::Node* glow = glow_.get()) glow->setColor(customLight.GlowColor(lightColor));
}

void AnimatedLights::ChangeLightColor(int colorIndex, float delay) {
  SetUp();
  // Checked before lightColor is written, so a rejected index such as 3 leaves the colour, the
  // lamp and a running fade as they were.
  if (colorIndex < 0 || colorIndex >= kLightColorCount) {
    HandyLogger::Reference().Log("AnimatedLights: no light colour " + std::to_string(colorIndex));
    return;
  }
  lightColor = static_cast<LightColor>(colorIndex);
  ShowLamp();
  colorTween_.kill();
  if (engine::Node* glow = glow_.get())
    colorTween_ = tweens_.color(*glow, customLight.GlowColor(lightColor), delay);
}

engine::Tween AnimatedLights::ReplaceGlowTween(engine::Tween tween) {
  // Switching and blinking both drive the glow's alpha, so the earlier tween has to go before the
  // new one is kept.
  glowTween_.kill();
  glowTween_ = tween;
  return tween;
}

engine::Tween AnimatedLights::SetLightOn(float delay, float brightness) {
  SetUp();
  lightIsOn = true;
  ShowLamp();
  engine::Node* glow = glow_.get();
  if (!glow) return {};
  return ReplaceGlowTween(tweens_.fade(*glow, brightness, delay));
}

engine::Tween AnimatedLights::SetLightOff(float delay, float brightness) {
  SetUp();
  lightIsOn = false;
  engine::Node* glow = glow_.get();
  if (!glow) return {};
  // A neon circle shows its off picture once its glow has gone.
  return ReplaceGlowTween(tweens_.fade(*glow, brightness, delay).onComplete([this] {
    // Reads lightIsOn when the fade completes, not when it began, so a light marked on again by
    // then keeps its coloured lamp.
    if (!lightIsOn) ShowLamp();
  }));
}

engine::Tween AnimatedLights::MakeLightBlink(float blinkTime) {
  SetUp();
  engine::Node* glow = glow_.get();
  if (!glow) return {};
  // With the light on, away is 0 and the return value 1 - 0 = 1; with it off, 1 and then 0.
  const float away = lightIsOn ? 0.0f : 1.0f;
  engine::Sequence blink = tweens_.sequence();
  blink.append(tweens_.fade(*glow, away, blinkTime))
      .append(tweens_.fade(*glow, 1 - away, blinkTime));
  blink.tween().setOwner(*glow);
  return ReplaceGlowTween(blink);
}

}  // namespace kalvor
