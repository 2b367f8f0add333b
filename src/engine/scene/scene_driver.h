// SceneDriver: what a player's finger does, as input queued frame by frame.
// One piece serves the front end's --script, the game's test driver and the
// tests: find a node by path, tap it, drag it onto another, type into it,
// press back, wait.
//
// Gestures go through the scene's input queue exactly as SDL events do, so a
// tap lands on whatever is on top at that point. Steps are queued; the host
// calls beforeFrame() before each frame and steps a frame while it answers
// true.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "engine/scene/geometry.h"
#include "engine/scene/node.h"

namespace kalvor::engine {

class Scene;

class SceneDriver {
 public:
  static constexpr int kPointer = 0;
  static constexpr int kDragFrames = 8;

  explicit SceneDriver(Scene& scene) : scene_(scene) {}

  // "Layer/A/B" from a layer root, or "#Name" for the first node of that name.
  static Node* find(const Scene& scene, std::string_view path);
  Node* find(std::string_view path) const { return find(scene_, path); }
  // The node a gesture can use: found and active in the hierarchy. Else null,
  // with the reason in `why` (a hidden node cannot be touched: pressing where
  // it would be reaches whatever lies beneath).
  Node* touchable(std::string_view path, std::string& why) const;

  // ---- queued gestures (each ends one frame after its release)
  void tapAt(Vec2 canvas) { press(canvas, canvas, 0); }
  void tap(const Node& node) { tapAt(node.canvasRect().center()); }
  // Press on `from`, move over `moveFrames` frames, release on `to`.
  void dragBetween(Vec2 from, Vec2 to, int moveFrames = kDragFrames) {
    press(from, to, moveFrames);
  }
  void drag(const Node& from, const Node& to, int moveFrames = kDragFrames) {
    dragBetween(from.canvasRect().center(), to.canvasRect().center(), moveFrames);
  }
  // Tap the node (a text box takes the focus), then type the text into
  // whatever has the focus after the tap.
  void type(const Node& node, std::string text) {
    tap(node);
    typeText(std::move(text));
  }
  void typeText(std::string text);
  void backspace();
  // Enter: the focused box submits.
  void submit();
  void back();
  void waitFrames(int frames);
  // Any other step, run before the next frame.
  void then(std::function<void()> step);

  // Runs the steps due before this frame; true while steps remain (step a
  // frame and call again), false once the queue is empty.
  bool beforeFrame();
  bool idle() const { return steps_.empty(); }
  void clear() { steps_.clear(); }

 private:
  struct Step {
    int framesBefore = 0;
    std::function<void()> run;
  };
  void press(Vec2 from, Vec2 to, int moveFrames);

  Scene& scene_;
  std::deque<Step> steps_;
};

}  // namespace kalvor::engine
