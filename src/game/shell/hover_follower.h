// HoverFollower: keeps an interface element over a world object (a label over
// a map point), placed after every frame's updates at the object's canvas
// position, through the scene camera, plus an adjustment.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/geometry.h"
#include "engine/scene/node.h"

namespace kalvor {

class HoverFollower : public engine::Component {
 public:
  // From now on the element sits at the target's canvas position plus
  // `adjustment` (canvas units). A destroyed target ends the hovering; the
  // element stays where it was last placed.
  void SetTargetAndStartHovering(engine::NodeRef target, engine::Vec2 adjustment);
  void StopHovering();

  bool hovering() const { return static_cast<bool>(target_); }
  engine::Node* target() const { return target_.get(); }
  engine::Vec2 adjustment() const { return adjustment_; }

  void lateUpdate(const engine::Time& time) override;

 private:
  engine::NodeRef target_;
  engine::Vec2 adjustment_;
};

}  // namespace kalvor
