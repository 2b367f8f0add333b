// Input: the queue of pointer and key events and their dispatch to nodes.
// The app (from SDL events) and tests feed the same queue; the loop's input
// phase processes it, so handlers run at a fixed point of the frame.
//
// Dispatch (per pointer):
//  - down: the topmost raycast target under the pointer is hit; its nearest
//    ancestor-or-self with a down/tap handler takes the press, the nearest with
//    a drag handler becomes the drag candidate.
//  - move: hover changes send exit and enter (to every node between the old
//    and new hit and its ancestors that has the handler); once a pressed
//    pointer has moved dragThreshold canvas units from its press position the
//    candidate gets beginDrag, and drag on every move from then on.
//  - up: a drag ends with drop on the nearest drop handler above the topmost
//    raycast target under the pointer, then endDrag on the dragged node; a
//    press that never dragged is a tap when the up hits the same tap node.
//    The pointer then leaves (exit), as a finger does.
// Hit order: layers by sorting order (topmost first), then later siblings and
// children over earlier ones. A node is a raycast target when it is live and
// active, has a hit shape, raycast on, and its layer takes input. Destroyed or
// deactivated nodes get no further events, nor do handlers whose owner went.
// A raycast target without handlers still takes the touch: nothing beneath it
// hears it (a popup's dark background swallows touches that way).
//
// Modal root: while one is set, only its subtree takes pointer events; the hit
// is the topmost target inside it, looking through everything else (the
// tutorial admits one highlighted control through its backdrop).
//
// Keyboard focus: at most one node, which gets the text events (typed text,
// backspace, Enter) through its text handler, in queue order with the pointer
// events. A tap on a node that takes text (nearest ancestor-or-self with a
// live text handler) focuses it; a press on anything else, or on nothing,
// drops the focus, as does destroying, deactivating or detaching the node.
// Text for a focused node outside the modal root is dropped.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/geometry.h"
#include "engine/scene/node.h"
#include "engine/scene/space.h"

namespace kalvor::engine {

class Scene;

enum class PointerPhase { Down, Move, Up };

struct PointerEvent {
  PointerPhase phase = PointerPhase::Down;
  int pointerId = 0;
  Vec2 canvasPosition;
};

class Input {
 public:
  explicit Input(Scene& scene);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // ---- feeding (queued until the next input phase)
  void push(const PointerEvent& event);
  void pointerDown(int pointerId, Vec2 canvas) { push({PointerPhase::Down, pointerId, canvas}); }
  void pointerMove(int pointerId, Vec2 canvas) { push({PointerPhase::Move, pointerId, canvas}); }
  void pointerUp(int pointerId, Vec2 canvas) { push({PointerPhase::Up, pointerId, canvas}); }
  // The device back key (released).
  void pressBack() { backQueued_ = true; }
  // Text for the focused node; malformed UTF-8 bytes are dropped.
  void typeText(std::string_view utf8);
  void pressBackspace() { pushText(TextEventKind::Backspace, {}); }
  void pressEnter() { pushText(TextEventKind::Enter, {}); }

  // ---- keyboard focus
  // The node that gets text now: null when none, or when the focused node was
  // destroyed, deactivated or left the scene. Setting a node that takes no
  // text (or null) drops the focus.
  void setFocus(Node* node);
  Node* focused() const;
  // Called by a node going inactive: drops the focus if it is that node.
  void loseFocus(const Node& node) {
    if (focus_.get() == &node) focus_ = {};
  }

  // ---- the loop's input phase
  void process();

  // ---- this frame (valid from the input phase to the next one)
  bool backPressed() const { return backPressed_; }
  // The back key of this frame, for the one who acts on it: true once, then
  // false for everyone else.
  bool takeBack() {
    const bool pressed = backPressed_;
    backPressed_ = false;
    return pressed;
  }
  // Canvas positions of the pointers that went down this frame, in order.
  const std::vector<Vec2>& downsThisFrame() const { return downs_; }
  bool anyPointerDown() const;

  // ---- settings
  // Off: while a pointer is down, every other pointer is ignored (pointers
  // already down when it goes off still finish their touch).
  bool multiTouch() const { return multiTouch_; }
  void setMultiTouch(bool on);
  float dragThreshold() const { return dragThreshold_; }
  void setDragThreshold(float canvasUnits) { dragThreshold_ = canvasUnits; }

  // Null lifts it; a root that is destroyed lifts it too.
  void setModalRoot(Node* root) { modalRoot_ = root; }
  Node* modalRoot() const { return modalRoot_.get(); }

  // ---- hit tests (canvas position; world layers through the camera)
  // Every raycast target under the point, topmost first.
  std::vector<Node*> hitAll(Vec2 canvas) const;
  Node* hitTest(Vec2 canvas) const;
  // Only layers of one space.
  Node* hitTest(Vec2 canvas, Space space) const;
  // The topmost raycast target under the point that carries the tag, looking
  // through targets above it that do not.
  Node* hitTestTag(Vec2 canvas, std::string_view tag) const;
  // Whether any raycast target of a canvas layer is under the point (a touch
  // "on the interface").
  bool overCanvas(Vec2 canvas) const { return hitTest(canvas, Space::Canvas) != nullptr; }

 private:
  struct PointerState;
  struct TextEvent {
    TextEventKind kind = TextEventKind::Type;
    std::string text;
    std::size_t before = 0;  // runs before the pointer event of this index
  };
  void pushText(TextEventKind kind, std::string text);
  void dispatchText(const TextEvent& event);
  // A press on `hit` keeps the focus only on the focused node; returns the
  // text node it bubbles to, if any.
  Node* pressForFocus(Node* hit);
  bool ignored(const PointerEvent& event) const;
  // The target pointer events go to: hitTest, or inside the modal root.
  Node* dispatchHit(Vec2 canvas) const;
  void dispatch(const PointerEvent& event);
  void hover(PointerState& state, Node* hit, const PointerEventData& data);
  void release(PointerState& state, Vec2 canvas);
  PointerState* stateFor(int pointerId);
  PointerEventData dataFor(const PointerState& state, Node* receiver) const;
  void collect(Vec2 canvas, std::vector<Node*>& out, bool onlySpace, Space space,
               bool firstOnly) const;

  Scene& scene_;
  std::vector<PointerEvent> queue_;
  std::vector<TextEvent> textQueue_;
  std::vector<std::unique_ptr<PointerState>> pointers_;
  std::vector<Vec2> downs_;
  bool backQueued_ = false;
  bool backPressed_ = false;
  bool multiTouch_ = true;
  float dragThreshold_ = 10.0f;
  int primaryPointer_ = -1;  // the pointer that counts while multi-touch is off
  NodeRef modalRoot_;
  mutable NodeRef focus_;
};

}  // namespace kalvor::engine
