/*
 * Plays coin animations in a loop for as long as it is shown. The constructor builds every
 * effect's coins once and leaves them inactive; Show starts the Play routine, which picks an
 * effect, lets Animate set its coins moving, waits, and switches it off again. Hide ends the
 * routine and clears the screen at once.
 */
#include "game/rewards/coin_maker_particle_handler.h"

#include <cmath>
#include <string>

#include "engine/random.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {

using engine::Vec2;

constexpr Vec2 kCoinSize{70, 70};
constexpr int kCoinsPerEffect = 6;
constexpr float kSpread = 170;

}  // namespace

CoinMakerParticleHandler::CoinMakerParticleHandler(ShellContext context, engine::Node& parent,
                                                   Vec2 position)
    : Screen(context) {
  engine::Node& root = addRoot(parent, "CoinMakerParticles");
  root.setPosition(position);
  root_ = &root;
  for (int e = 0; e < kEffects; ++e) {
    engine::Node& effect = root.createChild("CoinEffect_" + std::to_string(e));
    for (int c = 0; c < kCoinsPerEffect; ++c)
      ui::picture(effect, "Coin_" + std::to_string(c), "Coin", kCoinSize);
    effect.setActive(false);
    effects_[static_cast<std::size_t>(e)] = &effect;
  }
}

int CoinMakerParticleHandler::playing() const {
  for (int e = 0; e < kEffects; ++e)
    if (const engine::Node* n = effects_[static_cast<std::size_t>(e)].get(); n && n->activeSelf())
      return e;
  return -1;
}

void CoinMakerParticleHandler::Show() {
  // A second Show while running is ignored; otherwise two routines would switch the same effects
  // on and off.
  if (shown_) return;
  shown_ = true;
  routine_ = start(Play());
}

void CoinMakerParticleHandler::Hide() {
  shown_ = false;
  routine_.stop();
  // The stopped routine no longer reaches its own switch-off, so the effect it was playing is
  // turned off here.
  for (auto& ref : effects_)
    if (engine::Node* n = ref.get()) n->setActive(false);
}

engine::Routine CoinMakerParticleHandler::Play() {
  while (shown_) {
    const int effect = services().random->range(0, kEffects);
    Animate(effect);
    co_await engine::Wait{kEffectSeconds};
    if (engine::Node* n = effects_[static_cast<std::size_t>(effect)].get()) n->setActive(false);
  }
}

// Five ways the coins leave the maker: a fountain, a fan to each side, a ring
// and a rain.
void CoinMakerParticleHandler::Animate(int effect) {
  engine::Node& node = *effects_[static_cast<std::size_t>(effect)].get();
  node.setActive(true);
  for (int c = 0; c < kCoinsPerEffect; ++c) {
    engine::Node& coin = *node.child(c);
    // t runs from 0 to 5/6, never 1. In the fountain, x therefore goes from -85 to about 57.
    const float t = static_cast<float>(c) / kCoinsPerEffect;
    Vec2 from{0, 0};
    Vec2 to;
    switch (effect) {
      case 0:
        to = {(t - 0.5f) * kSpread, kSpread * 1.2f};
        break;
      case 1:
        to = {-kSpread * (0.4f + t), kSpread * 0.6f};
        break;
      case 2:
        to = {kSpread * (0.4f + t), kSpread * 0.6f};
        break;
      case 3: {
        // A full turn over six coins sets them 60 degrees apart; as t stays below 1, no coin lands
        // on the first one's place.
        const float a = t * 6.2831853f;
        to = {std::cos(a) * kSpread, std::sin(a) * kSpread};
        break;
      }
      default:
        // Each coin falls straight down, from y 170 to y -85 at its own x.
        from = {(t - 0.5f) * kSpread * 1.5f, kSpread};
        to = {from.x, -kSpread * 0.5f};
        break;
    }
    // The coins are reused, and the last play of this effect left them moved and faded out.
    coin.setPosition(from);
    coin.setAlpha(1);
    coin.setScale(1);
    // The jump ends at 80% of the effect, 1.48 s, while the fade runs on to the end.
    own(tweens().jumpLocal(coin, to, kSpread * 0.4f, 1, kEffectSeconds * 0.8));
    own(tweens().fade(coin, 0, kEffectSeconds)).setEase(engine::Ease::InQuad);
    own(tweens().rotate(coin, 360, kEffectSeconds));
  }
}

}  // namespace kalvor
