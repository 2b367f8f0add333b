/*
 * Shows an animated title over the other screens and fades it away on request. The first show
 * builds the layer and its nodes, and later ones reuse them and start the entrance again. hide
 * fades the layer's root, switches the layer off and then calls back. The tweens started here
 * carry owner_, and the end of the scale tween marks the entrance as finished.
 */
#include "app/splash_screen.h"

#include "engine/scene/space.h"

namespace kalvor::app {

namespace {

using engine::Color;
using engine::Ease;
using engine::Vec2;

constexpr Color kGold{0xF2 / 255.f, 0xC1 / 255.f, 0x4E / 255.f, 1};
constexpr Color kInk{0x2A / 255.f, 0x1A / 255.f, 0x12 / 255.f, 0.85f};
constexpr Vec2 kShadowOffset{7, -9};

}  // namespace

SplashScreen::SplashScreen(engine::Scene& scene, engine::Tweener& tweens)
    : scene_(scene), tweens_(tweens) {}

void SplashScreen::build() {
  layer_ = &scene_.addLayer(std::string(kLayerName), engine::Space::Canvas, kSortingOrder);
  engine::Node& root = layer_->root();
  const Vec2 centre{engine::kCanvasWidth / 2, engine::kCanvasHeight / 2};

  engine::Node& background = root.createChild("SplashBackground");
  background.setPosition(centre);
  background.setSprite("SplashBackground", {engine::kCanvasWidth, engine::kCanvasHeight});
  // The splash swallows touches meant for the screens beneath it.
  background.setHitShape(engine::HitShape::rectangle());

  // Title and shadow share this parent, so one set of tweens moves, turns and scales both
  // together.
  engine::Node& group = root.createChild("TitleGroup");
  group.setPosition({centre.x, kTitleY});
  titleGroup_ = &group;

  engine::TextContent text;
  text.text = std::string(kTitle);
  text.fontSize = kTitleFontSize;
  text.bold = true;
  text.align = engine::TextAlign::Center;

  engine::Node& shadow = group.createChild("TitleShadow");
  shadow.setPosition(kShadowOffset);
  text.color = kInk;
  shadow.setText(text);

  engine::Node& title = group.createChild("Title");
  text.color = kGold;
  title.setText(text);
}

void SplashScreen::show() {
  if (!layer_) build();
  // Stops a hide still in progress, which would otherwise keep fading the root and switch the
  // layer off during the new entrance.
  tweens_.killTarget(layer_->root());
  layer_->setVisible(true);
  layer_->setOpacity(1);
  entranceFinished_ = false;
  engine::Node* group = titleGroup_.get();
  if (!group) return;
  // Also ends the endless breathing of an earlier show, which would compete with the new scale
  // tween.
  tweens_.killTarget(*group);

  // Entrance: from below, small and clear, to its place with a little overshoot.
  group->setPosition({engine::kCanvasWidth / 2, kTitleY - kTitleRise});
  group->setScale(0.55f);
  group->setAlpha(0);
  group->setRotation(-6);
  tweens_.moveLocal(*group, {engine::kCanvasWidth / 2, kTitleY}, kEntranceSeconds)
      .setEase(Ease::OutBack)
      .setOwner(owner_);
  // Takes 0.6 of the entrance, so the title is fully opaque while it is still settling into place.
  tweens_.fade(*group, 1, kEntranceSeconds * 0.6).setEase(Ease::OutQuad).setOwner(owner_);
  tweens_.rotate(*group, 0, kEntranceSeconds).setEase(Ease::OutElastic).setOwner(owner_);
  // The callback runs later, so it holds a reference it can test instead of a plain pointer to the
  // node.
  engine::NodeRef ref = group;
  tweens_.scale(*group, 1.f, kEntranceSeconds)
      .setEase(Ease::OutBack)
      .setOwner(owner_)
      .onComplete([this, ref] {
        // The move and the rotation last as long as this scale, so its end stands for the whole
        // entrance.
        entranceFinished_ = true;
        // Then a slow breath for as long as the splash stays.
        if (engine::Node* g = ref.get()) {
          tweens_.scale(*g, 1.04f, 1.4)
              .setEase(Ease::InOutSine)
              .setLoops(-1, engine::LoopMode::Yoyo)
              .setOwner(owner_);
        }
      });
}

void SplashScreen::hide(std::function<void()> done) {
  // A splash that was not built has nothing to fade, so the callback runs at once and the caller
  // is not left waiting.
  if (!layer_) {
    if (done) done();
    return;
  }
  engine::Layer* layer = layer_;
  tweens_.fade(layer->root(), 0, kHideSeconds)
      .setOwner(owner_)
      .onComplete([layer, done = std::move(done)] {
        // Hidden before `done` runs, so a callback that shows the splash again is not undone by
        // this line.
        layer->setVisible(false);
        if (done) done();
      });
}

}  // namespace kalvor::app
