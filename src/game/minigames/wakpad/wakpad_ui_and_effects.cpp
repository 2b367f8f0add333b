/*
 * Builds the machine's node tree once, in the constructor, and afterwards changes it through the
 * node references kept by build(). The countdown's numbers are read from the WakpadTimer:
 * ShowTime() passes seconds and fill to the ring, Update() its colour. For the gauge,
 * SetAnswerSlider() sets the range and MoveAnswerSlider() then tweens gaugeValue_, which
 * drawGauge() turns into a bar. The light effects share flashes_ and frozen_, which decide whether
 * a delayed callback may still restore the idle lights. Tweens whose callbacks hold `this` are
 * given owner_.
 */
#include "game/minigames/wakpad/wakpad_ui_and_effects.h"

#include <algorithm>
#include <cmath>

#include "game/shell/widgets.h"

namespace kalvor {

namespace {

using engine::Vec2;

// Layout (canvas units, y up). The machine stands in the middle; its upper
// screen holds the clue, its ivory window the tiles, its lower panel the ring
// timer (left) and the spin button (right, where a right-to-left reader
// starts). The gauge and the stars stand above it.
constexpr engine::Color kBackground{0x10 / 255.f, 0x24 / 255.f, 0x5A / 255.f, 1};
constexpr Vec2 kMachinePosition{540, 900};
constexpr Vec2 kMachineSize{1000, 1150};
// The sides of kMachineSize swapped, so that after a quarter turn the picture covers the same 1000
// by 1150.
constexpr Vec2 kVioletNativeSize{1150, 1000};
constexpr Vec2 kCluePosition{540, 1200};
constexpr float kClueWidth = 640;
constexpr float kClueFontSize = 54;
constexpr Vec2 kTilesPosition{540, 890};
constexpr Vec2 kRingPosition{360, 565};
constexpr float kRingSize = 250;
constexpr float kRingRadius = 96;
constexpr Vec2 kRingSegmentSize{14, 30};
constexpr float kSecondsFontSize = 84;
constexpr Vec2 kSpinPosition{720, 565};
constexpr float kSpinSize = 230;
constexpr Vec2 kGaugePosition{540, 1570};
constexpr Vec2 kGaugeSize{820, 70};
// Taken off the whole size, not off each side: the full bar is 820 - 20 = 800 wide and 70 - 34 =
// 36 high.
constexpr Vec2 kGaugeFillInset{20, 34};
constexpr float kStarsY = 1680;
constexpr float kStarPitch = 170;
constexpr float kStarSize = 140;
constexpr Vec2 kCoinPlace{540, 1380};
// Light layers: neon rings across the top, bulbs beside the clue screen,
// bulbs along the base; the base layer glows behind the machine on a win.
constexpr float kTopLightsY = 1420;
constexpr float kMiddleLightsX = 110;
constexpr float kBottomLightsY = 390;
constexpr engine::Color kRingOff{0.16f, 0.2f, 0.34f, 1};

// The colours repeat every three, so five rings run Red, Blue, Green, Red, Blue; `i` must not be
// negative. A skin other than VIOLET or BRONZE gets the golden frame, matching the default in
// machineSprite().
std::string neonSprite(wakpad::WakpadSkin skin, int i) {
  static constexpr const char* colours[] = {"Red", "Blue", "Green"};
  const char* frame = skin == wakpad::WakpadSkin::VIOLET   ? "Violet"
                      : skin == wakpad::WakpadSkin::BRONZE ? "Bronze"
                                                           : "Golden";
  return std::string("CircleNeon_") + frame + "_" + colours[i % 3];
}

std::string machineSprite(wakpad::WakpadSkin skin) {
  switch (skin) {
    case wakpad::WakpadSkin::VIOLET:
      return "WakpadMachine_Violet";
    case wakpad::WakpadSkin::BRONZE:
      return "WakpadMachine_Bronze";
    default:
      return "WakpadMachine_Golden";
  }
}

}  // namespace

Wakpad_UIAndEffects::Wakpad_UIAndEffects(const engine::OwnerToken& owner, engine::Tweener& tweens,
                                         engine::Node& root, const WakpadTimer& timer,
                                         wakpad::WakpadSkin skin)
    : owner_(owner), tweens_(tweens), timer_(timer), skin_(skin) {
  root_ = &root;
  build(root);
}

// Needs skin_ and timer_, which the constructor's initialiser list has set by now. The ring must
// exist before the closing ShowTime(), which uses ring_ without a test.
void Wakpad_UIAndEffects::build(engine::Node& r) {
  ui::screenFill(r, "WakpadBackground", kBackground, true);
  engine::Node& base = r.createChild("WakpadLightsBase");
  base.setPosition(kMachinePosition);
  base.setSprite("LightGlow", {1300, 1400});
  base.setColor(ui::kGoldLight);
  base.setAlpha(0);
  base_ = &base;

  // The violet machine is drawn on its side at its own size and turned upright.
  const bool violet = skin_ == wakpad::WakpadSkin::VIOLET;
  engine::Node& machine = ui::picture(r, "WakpadMachine", machineSprite(skin_),
                                      violet ? kVioletNativeSize : kMachineSize, kMachinePosition);
  if (violet) machine.setRotation(wakpad::kVioletRotation);
  machine_ = &machine;

  auto layer = [&r](const char* name) -> engine::Node& {
    engine::Node& n = r.createChild(name);
    return n;
  };
  engine::Node& top = layer("WakpadLightsTop");
  for (int i = 0; i < 5; ++i)
    ui::picture(top, "Neon" + std::to_string(i), neonSprite(skin_, i), {96, 96},
                {340 + 100.0f * static_cast<float>(i), kTopLightsY});
  top_.node = &top;
  engine::Node& middle = layer("WakpadLightsMiddle");
  // Side 0 stands at x = 110 and side 1 at 1080 - 110 = 970; the heights are 1110, 1200 and 1290,
  // centred on the clue.
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < 3; ++i)
      ui::picture(middle, "Bulb" + std::to_string(side * 3 + i),
                  i == 1 ? "FrontPointLight_Small_Blue" : "FrontPointLight_Small_Red", {48, 48},
                  {side == 0 ? kMiddleLightsX : 1080 - kMiddleLightsX,
                   kCluePosition.y - 90 + 90.0f * static_cast<float>(i)});
  middle_.node = &middle;
  engine::Node& bottom = layer("WakpadLightsBottom");
  for (int i = 0; i < 7; ++i)
    ui::picture(bottom, "Bulb" + std::to_string(i),
                i % 2 ? "FrontPointLight_Small_Green" : "FrontPointLight_Small_Blue", {44, 44},
                {240 + 100.0f * static_cast<float>(i), kBottomLightsY});
  bottom_.node = &bottom;
  top_.clip = std::string(wakpad::NeonIdleClip(skin_));
  middle_.clip = std::string(wakpad::kMiddleIdleClip);
  // Must follow the three node assignments: a layer without a node would get its weight but no
  // alpha.
  setWeights(1);

  clue_ = &ui::label(r, "WakpadClue", "", kCluePosition,
                     {kClueFontSize, ui::kIvory, kClueWidth, true, engine::TextAlign::Center});
  engine::Node& tiles = r.createChild("WakpadTiles");
  tiles.setPosition(kTilesPosition);
  tiles_ = &tiles;

  ring_ = std::make_unique<RingTimer>(owner_, tweens_, r, kRingPosition,
                                      RingTimer::Style{.name = "WakpadRing",
                                                       .sprite = "WakpadRing",
                                                       .size = kRingSize,
                                                       .radius = kRingRadius,
                                                       .segments = kRingSegments,
                                                       .segmentName = "Segment",
                                                       .segmentSize = kRingSegmentSize,
                                                       .unlitShown = true,
                                                       .unlit = kRingOff,
                                                       .textName = "WakpadSeconds",
                                                       .fontSize = kSecondsFontSize,
                                                       .textOffset = {0, -6},
                                                       .glideSeconds = wakpad::kRingFillSeconds},
                                      timer_.currentColor());

  spin_ =
      &ui::button(r, "WakpadSpinButton", "WakpadSpinButton", {kSpinSize, kSpinSize}, kSpinPosition);

  engine::Node& gauge = ui::picture(r, "WakpadGauge", "WakpadGauge", kGaugeSize, kGaugePosition);
  engine::Node& fill = gauge.createChild("WakpadGaugeFill");
  gaugeFill_ = &fill;
  // The centres come out at x = 710, 540 and 370 for stars 1, 2 and 3.
  for (int i = 0; i < 3; ++i) {
    // Star 1 stands on the right, where the reading starts.
    engine::Node& s =
        ui::picture(r, "WakpadStar" + std::to_string(i + 1), "Star", {kStarSize, kStarSize},
                    {540 + kStarPitch * static_cast<float>(1 - i), kStarsY});
    s.setColor(kUnclaimedStarColor);
    stars_[static_cast<std::size_t>(i)] = &s;
  }
  engine::Node& coins = r.createChild("WakpadCoinPlace");
  coins.setPosition(kCoinPlace);
  coinPlace_ = &coins;
  // gaugeValue_ is still 0 here, so this hides the fill until answers come in.
  drawGauge();
  ShowTime();
}

// Stars count from 1 while the array counts from 0. Any number outside 1 to 3 gives null, which
// callers have to test.
engine::Node* Wakpad_UIAndEffects::star(int number) const {
  if (number < 1 || number > 3) return nullptr;
  return stars_[static_cast<std::size_t>(number - 1)].get();
}

// The weight is recorded even when the layer's node is gone, so the layer getters still report it.
void Wakpad_UIAndEffects::setWeights(float weight) {
  for (LightLayer* l : {&top_, &middle_, &bottom_}) {
    l->weight = weight;
    if (engine::Node* n = l->node.get()) n->setAlpha(weight);
  }
}

// The range is at least 1 because drawGauge() divides by it.
void Wakpad_UIAndEffects::SetAnswerSlider(int totalAnswer) {
  gaugeMax_ = std::max(totalAnswer, 1);
  gaugeValue_ = 0;
  drawGauge();
}

// The running tween is killed first, or two would write gaugeValue_ in the same frames. The new
// one starts from the value on show, so an answer that arrives mid-move continues without a jump.
void Wakpad_UIAndEffects::MoveAnswerSlider(int answers) {
  gaugeTween_.kill();
  gaugeTween_ = tweens_.value(gaugeValue_, static_cast<float>(answers), wakpad::kGaugeSeconds,
                              [this](float v) {
                                gaugeValue_ = v;
                                drawGauge();
                              });
  gaugeTween_.setOwner(owner_);
}

// Keeps the bar's right edge fixed by moving its centre as the width grows. With 3 of 12 answers
// the share is 0.25, the width 200 and the centre 400 - 100 = 300, so the bar spans 200 to 400. A
// bar of half a unit or less is hidden.
void Wakpad_UIAndEffects::drawGauge() {
  engine::Node* fill = gaugeFill_.get();
  if (!fill) return;
  const float share = std::clamp(gaugeValue_ / static_cast<float>(gaugeMax_), 0.0f, 1.0f);
  const float full = kGaugeSize.x - kGaugeFillInset.x;
  const float width = std::max(full * share, 0.0f);
  // It fills from the right, as the words are read.
  fill->setFill({width, kGaugeSize.y - kGaugeFillInset.y}, ui::kGold);
  fill->setPosition({full / 2 - width / 2, 0});
  fill->setActive(width > 0.5f);
}

// Sets all three colours without the jump, so it also clears stars above the count: 2 lights stars
// 1 and 2 and greys star 3.
void Wakpad_UIAndEffects::ShowPreviousClaimedStar(int stars) {
  for (int i = 1; i <= 3; ++i)
    if (engine::Node* s = star(i))
      s->setColor(i <= stars ? kClaimedStarColor : kUnclaimedStarColor);
}

// The jump is two tweens of half the time each, up to kStarJumpScale and back to 1. The second
// starts from the first's completion and looks the star up again through a NodeRef, as the node
// may be gone by then.
void Wakpad_UIAndEffects::ClaimStar(int starNumber) {
  engine::Node* s = star(starNumber);
  if (!s) return;
  s->setColor(kClaimedStarColor);
  const double half = wakpad::kStarJumpSeconds / 2;
  tweens_.scale(*s, wakpad::kStarJumpScale, half)
      .setOwner(owner_)
      .onComplete([ref = engine::NodeRef(s), half, this] {
        if (engine::Node* n = ref.get()) tweens_.scale(*n, 1.0f, half).setOwner(owner_);
      });
}

// With a limit of 60 and 15 seconds elapsed the ring is told 45 seconds and a fill of 0.75.
void Wakpad_UIAndEffects::ShowTime() {
  ring_->ShowSeconds(timer_.RemainingSeconds());
  ring_->MoveFill(timer_.Fill());
}

void Wakpad_UIAndEffects::SetClue(std::string_view text) {
  if (engine::Node* c = clue_.get()) ui::setLabelText(*c, text);
}

// Darkens the three idle layers, pulses the base glow and leaves a delayed callback to settle the
// lights. Once the final win has frozen them, further calls do nothing.
void Wakpad_UIAndEffects::CorrectAnswerEffects(bool final) {
  if (frozen_) return;
  setWeights(0);
  baseClip_ = std::string(wakpad::WinClip(skin_));
  engine::Node* base = base_.get();
  // An earlier pulse on the base is stopped before the alpha is set, since it would go on
  // overwriting it.
  if (base) {
    tweens_.killTarget(*base);
    base->setAlpha(0.85f);
    tweens_.fade(*base, 0.35f, 0.25)
        .setLoops(final ? 4 : 3, engine::LoopMode::Yoyo)
        .setOwner(owner_);
  }
  if (final) {
    // The win clip plays out and the lights stay as it leaves them.
    tweens_.delay(1.0).setOwner(owner_).onComplete([this] {
      // From here on a word flash still waiting for its callback leaves the lights alone.
      frozen_ = true;
      if (engine::Node* b = base_.get()) b->setAlpha(0.85f);
      setWeights(1);
    });
    return;
  }
  // Counts overlapping flashes so that the last callback restores the lights. Two words solved
  // close together make it 2; the first callback lowers it to 1 and returns, the second reaches 0
  // and brings the idle layers back.
  ++flashes_;
  tweens_.delay(wakpad::kLightsBackSeconds).setOwner(owner_).onComplete([this] {
    if (--flashes_ > 0 || frozen_) return;
    setWeights(1);
    baseClip_.clear();
    if (engine::Node* b = base_.get()) {
      tweens_.killTarget(*b);
      b->setAlpha(0);
    }
  });
}

// Each call makes its own burst node, so overlapping bursts are removed separately, coins
// included.
void Wakpad_UIAndEffects::ShowCoinEffect() {
  engine::Node* place = coinPlace_.get();
  if (!place) return;
  engine::Node& burst = place->createChild("WakpadCoinBurst");
  for (int i = 0; i < 6; ++i) {
    // 1.047 radians is about 60 degrees, so six coins go round once. They land on an ellipse
    // lowered by 60: the first at (240, -60), the fourth at about (-240, -60).
    const float angle = static_cast<float>(i) * 1.047f;
    engine::Node& coin = ui::picture(burst, "Coin", "Coin", {70, 70});
    tweens_.jumpLocal(coin, {std::cos(angle) * 240, std::sin(angle) * 110 - 60}, 150, 1, 0.9)
        .setOwner(coin);
    // The fade ends 0.6 + 1.2 = 1.8 seconds after the burst starts.
    tweens_.fade(coin, 0, 1.2).setDelay(0.6).setOwner(coin);
  }
  tweens_.delay(wakpad::kCoinEffectSeconds)
      .setOwner(burst)
      .onComplete([ref = engine::NodeRef(&burst)] {
        if (engine::Node* n = ref.get()) n->destroy();
      });
}

// The frame time is unused: the colour comes from the timer, whose AdvanceColour() has to be
// called elsewhere for it to change.
void Wakpad_UIAndEffects::Update(double) { ring_->SetColour(timer_.currentColor()); }

}  // namespace kalvor
