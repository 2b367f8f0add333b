#pragma once

// MapCamera: the scene's camera while the map is on view. A vertical drag
// scrolls it between the map's "BotBound" and "TopBound"; a quick release
// glides on; following the piece moves it to the current point. Every frame
// the view is sized so the map's width fits the screen.

#include "engine/loop/tween.h"
#include "engine/scene/camera.h"
#include "engine/scene/node.h"
#include "game/shell/screen.h"

namespace kalvor {

class MapCamera : public Screen {
 public:
  static constexpr double kFindBoundsDelay = 0.25;
  static constexpr float kDragFactor = 15;
  static constexpr double kGlideWindow = 0.1;
  static constexpr double kGlideSeconds = 1.0;
  static constexpr float kGlideSteps = 3;
  static constexpr float kGlideInset = 1.0f;
  static constexpr float kFollowInset = 0.15f;
  static constexpr double kFollowSeconds = 0.7;
  static constexpr float kSceneWidth = 10;
  static constexpr float kViewFactor = 0.4f;

  MapCamera(ShellContext context, engine::Camera& camera);

  // The map instance whose "TopBound" and "BotBound" it looks for.
  void Attach(engine::Node& map);
  void Detach();
  void SetDragging(bool enabled) { dragging_ = enabled; }
  bool dragging() const { return dragging_; }
  void SetActive(bool active) { active_ = active; }
  bool boundsFound() const { return boundsFound_; }
  float topBound() const { return top_; }
  float botBound() const { return bot_; }

  // The map's drag handlers call these (canvas units).
  void OnDrag(float canvasDeltaY);
  void OnRelease();
  void Follow(float y);
  void JumpTo(float y);
  float HalfHeightFor(engine::Vec2 screen) const;

 private:
  void FindBounds();
  float Clamp(float y, float inset) const;
  void Aim(float y, double seconds);

  engine::Camera& camera_;
  engine::NodeRef map_;
  engine::Tween move_;
  bool dragging_ = false;
  bool active_ = false;
  bool boundsFound_ = false;
  float top_ = 0;
  float bot_ = 0;
  float lastStep_ = 0;
  double lastDragAt_ = -1;
};

}  // namespace kalvor
