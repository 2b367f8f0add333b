/*
 * Moves and sizes the scene camera over the attached map. Attach takes the map, FindBounds reads
 * its two tagged bound nodes, and drags, glides, follows and jumps then pass their target height
 * through Clamp. Whichever of them acts last kills the running move_ tween first, so two moves do
 * not fight over the camera.
 */
#include "game/board/map_camera.h"

#include <algorithm>

#include "engine/loop/tweener.h"
#include "engine/scene/space.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/shell/popup_manager.h"

namespace kalvor {

MapCamera::MapCamera(ShellContext context, engine::Camera& camera)
    : Screen(context), camera_(camera) {
  addLateUpdate([this](const engine::Time&) {
    if (!active_) return;
    camera_.setHalfHeight(HalfHeightFor(scene().screenSize()));
    camera_.setPosition({0, camera_.position().y});
  });
}

float MapCamera::HalfHeightFor(engine::Vec2 screen) const {
  if (screen.x <= 0) return camera_.halfHeight();
  // The half width comes out as 10 * 0.4 = 4 units on any screen shape: at 1080 x 1920 the half
  // height is 10 / 1080 * 0.4 * 1920, about 7.11.
  return kSceneWidth / screen.x * kViewFactor * screen.y;
}

void MapCamera::Attach(engine::Node& map) {
  map_ = &map;
  boundsFound_ = false;
  own(tweens().delay(kFindBoundsDelay)).onComplete([this] { FindBounds(); });
}

void MapCamera::Detach() {
  map_ = nullptr;
  boundsFound_ = false;
  move_.kill();
}

void MapCamera::FindBounds() {
  engine::Node* map = map_.get();
  if (!map) return;
  engine::Node* top = map->findWithTag(TagsAndPrefs::TopBound);
  engine::Node* bot = map->findWithTag(TagsAndPrefs::BottomBound);
  if (!top || !bot) return;
  top_ = top->worldPosition().y;
  bot_ = bot->worldPosition().y;
  if (top_ < bot_) std::swap(top_, bot_);
  boundsFound_ = true;
}

float MapCamera::Clamp(float y, float inset) const {
  if (!boundsFound_) return y;
  const float lo = bot_ + inset;
  const float hi = top_ - inset;
  // std::clamp needs lo <= hi. Bounds 0 and 0.2 with inset 0.15 give 0.15 and 0.05, so the middle,
  // 0.1, is used.
  if (lo > hi) return (bot_ + top_) / 2;
  return std::clamp(y, lo, hi);
}

void MapCamera::Aim(float y, double seconds) {
  move_.kill();
  move_ = own(tweens().moveY(camera_.node(), y, seconds).setEase(engine::Ease::OutQuad));
}

void MapCamera::OnDrag(float canvasDeltaY) {
  if (!dragging_ || !active_) return;
  if (refs().popupManager->IsAnyPopupActive()) return;
  if (!boundsFound_) FindBounds();
  move_.kill();
  // The finger pulls the map: the camera moves the other way.
  lastStep_ = -kDragFactor * canvasDeltaY / engine::kCanvasHeight;
  camera_.setPosition({0, Clamp(camera_.position().y + lastStep_, 0)});
  lastDragAt_ = loop().time().elapsed();
}

void MapCamera::OnRelease() {
  // A negative lastDragAt_ means no drag step since the last release, so there is nothing to glide
  // on.
  if (!dragging_ || !active_ || lastDragAt_ < 0) return;
  if (loop().time().elapsed() - lastDragAt_ < kGlideWindow + 1e-9)
    Aim(Clamp(camera_.position().y + kGlideSteps * lastStep_, kGlideInset), kGlideSeconds);
  lastDragAt_ = -1;
}

void MapCamera::Follow(float y) {
  if (!boundsFound_) FindBounds();
  Aim(Clamp(y, kFollowInset), kFollowSeconds);
}

void MapCamera::JumpTo(float y) {
  if (!boundsFound_) FindBounds();
  move_.kill();
  camera_.setPosition({0, Clamp(y, kFollowInset)});
}

}  // namespace kalvor
