#pragma once

// Wakpad_UIAndEffects: what the Wakpad machine shows around its tiles: the
// machine in its skin with its light layers, the clue screen, the ring timer
// with the seconds left (Persian digits), the answer gauge and the three
// stars, and the solved-word and win effects. It draws the numbers of the
// game's WakpadTimer; the board decides when.

#include <array>
#include <memory>
#include <string>

#include "engine/loop/owner_token.h"
#include "engine/loop/tween.h"
#include "engine/loop/tweener.h"
#include "engine/scene/node.h"
#include "game/minigames/wakpad/wakpad_rules.h"
#include "game/minigames/wakpad/wakpad_timer.h"
#include "game/shell/ring_timer.h"

namespace kalvor {

class Wakpad_UIAndEffects {
 public:
  static constexpr engine::Color kClaimedStarColor{1, 0.92156863f, 0.015686275f, 1};
  static constexpr engine::Color kUnclaimedStarColor{0.32f, 0.34f, 0.45f, 1};
  static constexpr int kRingSegments = 40;

  // One light layer of the machine: its clip and its weight (shown as the
  // layer's alpha).
  struct LightLayer {
    engine::NodeRef node;
    std::string clip;
    float weight = 0;
  };

  // Builds under `root`; `timer` is the game's and outlives this.
  Wakpad_UIAndEffects(const engine::OwnerToken& owner, engine::Tweener& tweens, engine::Node& root,
                      const WakpadTimer& timer, wakpad::WakpadSkin skin);

  void SetAnswerSlider(int totalAnswer);
  // The gauge moves up to `answers` over kGaugeSeconds.
  void MoveAnswerSlider(int answers);
  void ShowPreviousClaimedStar(int stars);
  void ClaimStar(int starNumber);
  // The seconds text and the ring's fill (moved over kRingFillSeconds).
  void ShowTime();
  void SetClue(std::string_view text);
  // Lights: a solved word flashes them (back after kLightsBackSeconds); the
  // final win freezes them lit.
  void CorrectAnswerEffects(bool final);
  void ShowCoinEffect();
  // Each frame: the ring's colour and fill.
  void Update(double seconds);

  // Where the tile row stands (canvas units) and the tiles' holder.
  engine::Node& tileHolder() const { return *tiles_.get(); }
  engine::Node* spinButton() const { return spin_.get(); }
  engine::Node* secondsText() const { return ring_->secondsText(); }
  const RingTimer& ring() const { return *ring_; }
  engine::Node* clueText() const { return clue_.get(); }
  engine::Node* machine() const { return machine_.get(); }
  engine::Node* star(int number) const;
  float shownFill() const { return ring_->shownFill(); }
  float gaugeValue() const { return gaugeValue_; }
  int gaugeMax() const { return gaugeMax_; }
  const LightLayer& topLights() const { return top_; }
  const LightLayer& middleLights() const { return middle_; }
  const LightLayer& bottomLights() const { return bottom_; }
  const std::string& baseClip() const { return baseClip_; }
  bool lightsFrozen() const { return frozen_; }

 private:
  void build(engine::Node& root);
  void setWeights(float weight);
  void drawGauge();

  const engine::OwnerToken& owner_;
  engine::Tweener& tweens_;
  const WakpadTimer& timer_;
  wakpad::WakpadSkin skin_;
  engine::NodeRef root_;
  engine::NodeRef machine_;
  engine::NodeRef clue_;
  engine::NodeRef tiles_;
  engine::NodeRef spin_;
  engine::NodeRef gaugeFill_;
  engine::NodeRef coinPlace_;
  std::array<engine::NodeRef, 3> stars_;
  std::unique_ptr<RingTimer> ring_;
  LightLayer top_;
  LightLayer middle_;
  LightLayer bottom_;
  engine::NodeRef base_;
  std::string baseClip_;
  bool frozen_ = false;
  int flashes_ = 0;  // solved-word flashes under way
  float gaugeValue_ = 0;
  int gaugeMax_ = 1;
  engine::Tween gaugeTween_;
};

}  // namespace kalvor
