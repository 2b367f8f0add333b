#pragma once

#include <functional>
#include <string_view>

#include "engine/loop/owner_token.h"
#include "engine/loop/tweener.h"
#include "engine/scene/scene.h"

namespace kalvor::app {

// The first screen: the palace background and the title "کالور", which
// rises, grows and fades in, then breathes gently until the splash is hidden.
class SplashScreen {
 public:
  static constexpr std::string_view kLayerName = "Splash";
  static constexpr std::string_view kTitle = "کالور";
  static constexpr int kSortingOrder = 12;  // above the loading and popup layer (11)

  // Layout, canvas units.
  static constexpr float kTitleFontSize = 230;
  static constexpr float kTitleY = 1450;
  static constexpr float kTitleRise = 140;
  static constexpr double kEntranceSeconds = 1.2;
  static constexpr double kHideSeconds = 0.5;

  SplashScreen(engine::Scene& scene, engine::Tweener& tweens);

  // Builds the layer (once) and starts the entrance animation; a hide still
  // fading is cancelled (its `done` is not called).
  void show();
  // Fades the splash out over half a second, then hides its layer and calls `done`.
  void hide(std::function<void()> done = {});

  bool entranceFinished() const { return entranceFinished_; }
  engine::Layer* layer() const { return layer_; }

 private:
  void build();

  engine::Scene& scene_;
  engine::Tweener& tweens_;
  engine::Layer* layer_ = nullptr;
  engine::NodeRef titleGroup_;
  bool entranceFinished_ = false;
  // The splash's tweens call back into it: they end when it goes.
  engine::OwnerToken owner_;
};

}  // namespace kalvor::app
