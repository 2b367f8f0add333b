#pragma once

// CoinMakerParticleHandler: a decoration of coins. While shown it plays one
// of its five coin effects, drawn at random, for 1.85 s, then the next.

#include <array>

#include "game/shell/screen.h"

namespace kalvor {

class CoinMakerParticleHandler : public Screen {
 public:
  static constexpr int kEffects = 5;
  static constexpr double kEffectSeconds = 1.85;

  CoinMakerParticleHandler(ShellContext context, engine::Node& parent, engine::Vec2 position);

  void Show();
  void Hide();
  bool shown() const { return shown_; }
  // The effect playing now, or -1.
  int playing() const;
  engine::Node& root() const { return *root_.get(); }

 private:
  engine::Routine Play();
  void Animate(int effect);

  engine::NodeRef root_;
  std::array<engine::NodeRef, kEffects> effects_;
  engine::RoutineHandle routine_;
  bool shown_ = false;
};

}  // namespace kalvor
