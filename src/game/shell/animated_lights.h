// AnimatedLights: a decorative machine lamp with a glow that changes colour,
// switches on and off and blinks (the VocabDoor window lights). The lamp and
// the glow are two child nodes with sprites: "Glow" below, "Lamp" on top.
#pragma once

#include <array>
#include <string>

#include "engine/loop/tween.h"
#include "engine/loop/tweener.h"
#include "engine/scene/component.h"
#include "engine/scene/geometry.h"
#include "engine/scene/node.h"

namespace kalvor {

enum class LightType : int {
  FrontLightSmall = 0,
  FrontLightBig = 1,
  SideLightNormal = 2,
  SideLightGolden = 3,
  LinearLight = 4,
  NeonCircleBronze = 5,
  NeonCircleGolden = 6,
  NeonCircleViolet = 7,
};
inline constexpr int kLightTypeCount = 8;

enum class LightColor : int { Red = 0, Blue = 1, Green = 2 };
inline constexpr int kLightColorCount = 3;

// The shared light set: pictures by type and colour, and the glow colours.
struct CustomLight {
  // Palette: Ruby, Lapis light, emerald.
  engine::Color RedColor{0xD6 / 255.0f, 0x32 / 255.0f, 0x4A / 255.0f, 1};
  engine::Color BlueColor{0x3F / 255.0f, 0x6C / 255.0f, 0xC4 / 255.0f, 1};
  engine::Color GreenColor{0x3F / 255.0f, 0xBF / 255.0f, 0x5A / 255.0f, 1};

  std::string glowSprite = "LightGlow";
  // Natural size of each type's lamp pictures (canvas units), by LightType.
  std::array<engine::Vec2, kLightTypeCount> lampSizes{
      {{48, 48}, {80, 80}, {40, 96}, {40, 96}, {220, 36}, {120, 120}, {120, 120}, {120, 120}}};
  // The glow spreads past its lamp.
  float glowScale = 2.0f;

  // "<Type>_<Color>", e.g. "FrontPointLight_Small_Red", "LinearLight_Green".
  std::string LampSprite(LightType type, LightColor color) const;
  // "<Type>_Off" for the neon circles; empty for the other types.
  std::string OffSprite(LightType type) const;
  engine::Vec2 LampSize(LightType type) const;
  engine::Vec2 GlowSize(LightType type) const;
  engine::Color GlowColor(LightColor color) const;
  static bool IsNeonCircle(LightType type);
};

class AnimatedLights : public engine::Component {
 public:
  // The set is not owned and must outlive the light. The lamp and glow nodes
  // are made, and ChangeLightColor() applied, when the light first comes up
  // (enabled, started, or any call below).
  AnimatedLights(engine::Tweener& tweens, const CustomLight& customLight,
                 LightType lightType = LightType::FrontLightSmall,
                 LightColor lightColor = LightColor::Red, bool lightIsOn = true);

  LightType lightType;
  LightColor lightColor;
  // A neon circle that is off shows its "off" picture.
  bool lightIsOn;
  const CustomLight& customLight;

  // Lamp picture of (type, colour) at its natural size; glow colour at once.
  void ChangeLightColor();
  // Sets the colour (0 Red, 1 Blue, 2 Green; others are ignored), updates the
  // lamp and fades the glow to the new colour over `delay` seconds.
  void ChangeLightColor(int colorIndex, float delay);
  // Fade the glow's alpha to `brightness` over `delay` seconds.
  engine::Tween SetLightOn(float delay, float brightness);
  engine::Tween SetLightOff(float delay, float brightness);
  // Glow to 0 and back to 1 when on (to 1 and back to 0 when off), each over
  // blinkTime; lightIsOn stays.
  engine::Tween MakeLightBlink(float blinkTime);

  // The child nodes (null before the set-up, or once destroyed).
  engine::Node* lamp() const { return lamp_.get(); }
  engine::Node* glow() const { return glow_.get(); }

  void onEnable() override;
  void start() override;

 private:
  void SetUp();
  void ShowLamp();
  // A new brightness fade replaces the running one.
  engine::Tween ReplaceGlowTween(engine::Tween tween);

  engine::Tweener& tweens_;
  engine::NodeRef lamp_;
  engine::NodeRef glow_;
  engine::Tween glowTween_;
  engine::Tween colorTween_;
  bool setUp_ = false;
};

}  // namespace kalvor
