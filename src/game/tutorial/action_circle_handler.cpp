#include "game/tutorial/action_circle_handler.h"

#include <algorithm>

#include "engine/loop/ease.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {

constexpr const char* kRingArt = "ActionRing";
constexpr engine::Vec2 kRingSize{200, 200};
constexpr float kPulseGrowth = 1.15f;
constexpr double kPulseSeconds = 0.6;
// A ring drawn up to this wide keeps the base size (every ring of the first
// twelve phases: 200 × 3 at most). A larger scale would run the ring off the
// screen, so there the base shrinks until the ring circles its target with a
// margin, the scale left as asked.
constexpr float kMaxPlainDiameter = 640;
constexpr float kAroundTarget = 1.3f;

float RingBase(const engine::Node& target, float scale) {
  if (scale <= 0 || kRingSize.x * scale <= kMaxPlainDiameter) return kRingSize.x;
  const engine::Vec2 side = target.canvasRect().size();
  const float around = std::max(side.x, side.y) * kAroundTarget;
  return std::clamp(around, kRingSize.x, kMaxPlainDiameter) / scale;
}

}  // namespace

ActionCircleHandler::ActionCircleHandler(ShellContext context, engine::Node& parent)
    : Screen(context) {
  engine::Node& bg = ui::screenFill(addRoot(parent, "ActionCircleHandler"),
                                    "ActionCircleBackground", {0, 0, 0, kBackdropAlpha}, false);
  bg.setActive(false);
  background_ = &bg;
  engine::Node& ring = ui::picture(*bg.parent(), "ActionCircle", kRingArt, kRingSize);
  ring.setActive(false);
  ring_ = &ring;
  addLateUpdate([this](const engine::Time&) { Follow(); });
}

void ActionCircleHandler::ShowBlackBackground() { background_->setActive(true); }

void ActionCircleHandler::ShowCircleActionOn(engine::Node& target, float scale) {
  target_ = &target;
  scale_ = scale;
  engine::Node& ring = *ring_.get();
  ring.setActive(true);
  ring.setAsLastSibling();
  pulse_.kill();
  const float base = RingBase(target, scale);
  ring.setSprite(kRingArt, {base, base});
  ring.setScale(scale);
  pulse_ = own(tweens().scale(ring, scale * kPulseGrowth, kPulseSeconds))
               .setEase(engine::Ease::InOutSine)
               .setLoops(-1, engine::LoopMode::Yoyo);
  Follow();
}

void ActionCircleHandler::StopShowCircleAction() {
  pulse_.kill();
  target_ = nullptr;
  ring_->setActive(false);
  background_->setActive(false);
}

bool ActionCircleHandler::circleShown() const { return ring_->activeSelf(); }
bool ActionCircleHandler::backgroundShown() const { return background_->activeSelf(); }

void ActionCircleHandler::Follow() {
  engine::Node* ring = ring_.get();
  if (!ring || !ring->activeSelf()) return;
  engine::Node* target = target_.get();
  if (!target) {
    // The target went with its screen: nothing left to point at.
    StopShowCircleAction();
    return;
  }
  ring->setPosition(target->canvasRect().center());
}

}  // namespace kalvor
