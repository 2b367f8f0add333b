/*
 * Moves its node on each lateUpdate by converting the target's world position to canvas units,
 * adding the adjustment there, and converting back into the node's own space.
 */
#include "game/shell/hover_follower.h"

#include "engine/scene/scene.h"

namespace kalvor {

void HoverFollower::SetTargetAndStartHovering(engine::NodeRef target, engine::Vec2 adjustment) {
  target_ = target;
  adjustment_ = adjustment;
}

void HoverFollower::StopHovering() { target_ = {}; }

void HoverFollower::lateUpdate(const engine::Time&) {
  engine::Node* target = target_.get();
  if (!target) return;
  engine::Scene* scene = node().scene();
  // Both nodes must share a scene, since one scene converts both positions.
  if (!scene || target->scene() != scene) return;
  const engine::Vec2 onCanvas =
      scene->spaceToCanvas(target->space(), target->worldPosition()) + adjustment_;
  node().setWorldPosition(scene->canvasToSpace(node().space(), onCanvas));
}

}  // namespace kalvor
