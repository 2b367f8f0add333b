/*
 * Turns queued pointer and text events into handler calls on scene nodes, one batch per process()
 * call. Each accepted pointer event finds or creates the state of its pointer id, hit-tests the
 * layers and walks up from the hit node to a node with a fitting handler. That state carries the
 * press, drag and hover nodes from the down through the moves to release(), which ends the touch
 * and clears them. Handlers may change the scene in the middle of an event, so nodes are kept as
 * NodeRef and checked again before they are called.
 */
#include "engine/scene/input.h"

#include <algorithm>

#include "engine/loop/guarded.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "engine/utf8.h"

namespace kalvor::engine {

// Stays in pointers_ after the pointer lifts, and the next down with the same id reuses it; a down
// therefore has to reset the fields of the previous touch.
struct Input::PointerState {
  int id = 0;
  bool down = false;
  bool movedBeyond = false;  // went past the drag threshold: no tap
  bool dragging = false;
  Vec2 pressPosition;
  Vec2 lastPosition;
  Vec2 delta;
  NodeRef press;                 // took the down (down, up or tap handler)
  NodeRef candidate;             // would take a drag
  NodeRef dragged;               // is being dragged
  NodeRef textPress;             // takes text, under the press
  std::vector<NodeRef> hovered;  // innermost first, nodes with enter/exit
};

namespace {

bool usable(const NodeRef& ref) {
  Node* n = ref.get();
  return n && n->activeInHierarchy();
}

// The nearest ancestor-or-self of `hit` whose handlers pass `has`.
template <class Has>
Node* bubble(Node* hit, Has&& has) {
  for (Node* n = hit; n; n = n->parent())
    if (const PointerHandlers* h = n->handlersIfAny(); h && h->alive() && has(*h)) return n;
  return nullptr;
}

bool takesText(const PointerHandlers& h) { return static_cast<bool>(h.text); }

}  // namespace

Input::Input(Scene& scene) : scene_(scene) {}
Input::~Input() = default;

void Input::push(const PointerEvent& event) { queue_.push_back(event); }

void Input::setMultiTouch(bool on) {
  multiTouch_ = on;
  // With several pointers down, the one whose id was seen first becomes primary, which need not be
  // the one pressed first.
  primaryPointer_ = -1;
  if (!on)
    for (const auto& p : pointers_)
      if (p->down) {
        primaryPointer_ = p->id;
        break;
      }
}

bool Input::anyPointerDown() const {
  return std::any_of(pointers_.begin(), pointers_.end(), [](const auto& p) { return p->down; });
}

void Input::process() {
  backPressed_ = backQueued_;
  backQueued_ = false;
  downs_.clear();
  // Events queued by handlers wait for the next frame.
  std::vector<PointerEvent> events = std::move(queue_);
  queue_.clear();
  std::vector<TextEvent> texts = std::move(textQueue_);
  textQueue_.clear();
  // Merges the two queues. Text with before = 1 runs after events[0] and ahead of events[1]; text
  // queued after the last pointer event is left for the closing loop.
  std::size_t t = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    for (; t < texts.size() && texts[t].before <= i; ++t) dispatchText(texts[t]);
    dispatch(events[i]);
  }
  for (; t < texts.size(); ++t) dispatchText(texts[t]);
}

// ---- text and focus

void Input::typeText(std::string_view utf8) {
  std::string clean = utf8::dropInvalid(utf8);
  if (!clean.empty()) pushText(TextEventKind::Type, std::move(clean));
}

// The queue size is the number of pointer events ahead of this text. process() empties the queues
// before dispatching, so text pushed by a handler counts from the new queue.
void Input::pushText(TextEventKind kind, std::string text) {
  textQueue_.push_back({kind, std::move(text), queue_.size()});
}

void Input::setFocus(Node* node) {
  // Cleared first, so a node refused by the checks below also drops the old focus. Ancestors are
  // not searched here; release() passes a node that bubble() has already found.
  focus_ = {};
  if (!node || node->destroyed() || node->scene() != &scene_ || !node->activeInHierarchy()) return;
  const PointerHandlers* h = node->handlersIfAny();
  if (h && h->alive() && takesText(*h)) focus_ = node;
}

// Drops a stale focus when asked, which is why focus_ is mutable. A node that goes inactive and
// comes back after such a query does not regain it.
Node* Input::focused() const {
  Node* n = focus_.get();
  if (n && (n->scene() != &scene_ || !n->activeInHierarchy())) {
    focus_ = {};
    n = nullptr;
  }
  return n;
}

void Input::dispatchText(const TextEvent& event) {
  Node* n = focused();
  if (!n) return;
  // Only this text is dropped. The focus stays, so the node can receive text again once the modal
  // root is lifted.
  if (Node* root = modalRoot_.get(); root && n != root && !root->isAncestorOf(*n)) return;
  const PointerHandlers* h = n->handlersIfAny();
  if (!h || !h->alive() || !h->text) return;
  TextHandler handler = h->text;  // the handler may replace itself
  const TextEventData data{event.kind, event.text};
  guarded("Text handler", [&] { handler(data); });
}

// A press can only drop the focus; gaining it waits for release(), since the press may still
// become a drag.
Node* Input::pressForFocus(Node* hit) {
  Node* textNode = bubble(hit, takesText);
  if (textNode != focused()) focus_ = {};
  return textNode;
}

Input::PointerState* Input::stateFor(int pointerId) {
  for (auto& p : pointers_)
    if (p->id == pointerId) return p.get();
  pointers_.push_back(std::make_unique<PointerState>());
  pointers_.back()->id = pointerId;
  return pointers_.back().get();
}

PointerEventData Input::dataFor(const PointerState& state, Node* receiver) const {
  PointerEventData d;
  d.pointerId = state.id;
  d.canvasPosition = state.lastPosition;
  d.pressPosition = state.pressPosition;
  d.delta = state.delta;
  // Without a receiver the canvas position stands in, and hover() then fills in the proper
  // position for each node it calls.
  d.spacePosition =
      receiver ? scene_.canvasToSpace(receiver->space(), state.lastPosition) : state.lastPosition;
  d.pressed = state.press.get();
  d.dragged = state.dragged.get();
  return d;
}

namespace {

void call(Node* node, PointerHandler PointerHandlers::*slot, const PointerEventData& data) {
  if (!node || node->destroyed()) return;
  const PointerHandlers* h = node->handlersIfAny();
  // An empty slot is normal here: a node takes the press with just one of down, up and tap.
  if (!h || !h->alive() || !(h->*slot)) return;
  PointerHandler handler = h->*slot;  // the handler may replace itself
  guarded("Pointer handler", [&] { handler(data); });
}

}  // namespace

// Exits go out innermost first, then enters outermost first. Moving from button A to its sibling B
// inside panel P, all with both handlers, sends exit to A and enter to B; P is in both lists and
// hears nothing.
void Input::hover(PointerState& state, Node* hit, const PointerEventData& base) {
  std::vector<NodeRef> now;
  for (Node* n = hit; n; n = n->parent())
    if (const PointerHandlers* h = n->handlersIfAny(); h && h->alive() && (h->enter || h->exit))
      now.push_back(n);
  const std::vector<NodeRef> before = std::move(state.hovered);
  state.hovered = now;
  for (const NodeRef& old : before) {
    if (!usable(old) || std::find(now.begin(), now.end(), old) != now.end()) continue;
    PointerEventData d = base;
    d.spacePosition = scene_.canvasToSpace(old.get()->space(), base.canvasPosition);
    call(old.get(), &PointerHandlers::exit, d);
  }
  for (auto it = now.rbegin(); it != now.rend(); ++it) {
    if (!usable(*it) || std::find(before.begin(), before.end(), *it) != before.end()) continue;
    PointerEventData d = base;
    d.spacePosition = scene_.canvasToSpace(it->get()->space(), base.canvasPosition);
    call(it->get(), &PointerHandlers::enter, d);
  }
}

bool Input::ignored(const PointerEvent& event) const {
  if (multiTouch_ || primaryPointer_ < 0 || event.pointerId == primaryPointer_) return false;
  // A pointer that was already down when multi-touch went off still ends its
  // touch; else its up would be lost and a later down would finish it late.
  for (const auto& p : pointers_)
    if (p->id == event.pointerId) return !p->down;
  return true;
}

Node* Input::dispatchHit(Vec2 canvas) const {
  Node* root = modalRoot_.get();
  if (!root) return hitTest(canvas);
  // The topmost target may lie outside the modal root, so the whole stack under the point is
  // searched.
  for (Node* n : hitAll(canvas))
    if (n == root || root->isAncestorOf(*n)) return n;
  return nullptr;
}

void Input::dispatch(const PointerEvent& event) {
  if (ignored(event)) return;
  PointerState& state = *stateFor(event.pointerId);
  const Vec2 pos = event.canvasPosition;

  switch (event.phase) {
    case PointerPhase::Down: {
      if (state.down) release(state, state.lastPosition);  // a lost up
      if (!multiTouch_) {
        // Refuses a pointer that was let through only because it was still down when multi-touch
        // went off: its old touch has just been released, and another pointer is primary.
        if (primaryPointer_ >= 0 && primaryPointer_ != state.id) return;
        primaryPointer_ = state.id;
      }
      downs_.push_back(pos);
      state.down = true;
      state.movedBeyond = false;
      state.dragging = false;
      state.pressPosition = pos;
      state.lastPosition = pos;
      state.delta = {};
      state.dragged = {};
      Node* hit = dispatchHit(pos);
      state.textPress = pressForFocus(hit);
      hover(state, hit, dataFor(state, nullptr));
      // One node takes the press for all three handlers. A child with only a down handler
      // therefore keeps a tap from reaching its parent, because release() needs the tap node to be
      // the press node.
      state.press = bubble(
          hit, [](const PointerHandlers& h) { return static_cast<bool>(h.down || h.tap || h.up); });
      state.candidate = bubble(hit, [](const PointerHandlers& h) {
        return static_cast<bool>(h.beginDrag || h.drag || h.endDrag);
      });
      if (usable(state.press))
        call(state.press.get(), &PointerHandlers::down, dataFor(state, state.press.get()));
      break;
    }
    case PointerPhase::Move: {
      state.delta = pos - state.lastPosition;
      state.lastPosition = pos;
      // While hovering, the press position follows the pointer, so handlers never see that of an
      // earlier touch.
      if (!state.down) state.pressPosition = pos;
      hover(state, dispatchHit(pos), dataFor(state, nullptr));
      if (!state.down) break;
      // Measured straight from the press position, not along the path. With the threshold at 10, a
      // move from (0, 0) to (6, 8) just reaches it. Even without a drag candidate this rules out
      // the tap.
      if (!state.movedBeyond && distance(pos, state.pressPosition) >= dragThreshold_) {
        state.movedBeyond = true;
        if (usable(state.candidate)) {
          state.dragging = true;
          state.dragged = state.candidate;
          call(state.dragged.get(), &PointerHandlers::beginDrag,
               dataFor(state, state.dragged.get()));
        }
      }
      // Also runs on the move that started the drag, so beginDrag is followed at once by a first
      // drag.
      if (state.dragging && usable(state.dragged))
        call(state.dragged.get(), &PointerHandlers::drag, dataFor(state, state.dragged.get()));
      break;
    }
    case PointerPhase::Up: {
      if (!state.down) break;
      state.delta = pos - state.lastPosition;
      state.lastPosition = pos;
      release(state, pos);
      break;
    }
  }
}

// The order is up, tap, focus, drop, endDrag, then exit. The tap is judged by the hit taken before
// the up handler runs.
void Input::release(PointerState& state, Vec2 canvas) {
  state.lastPosition = canvas;
  Node* hit = dispatchHit(canvas);
  if (usable(state.press)) {
    call(state.press.get(), &PointerHandlers::up, dataFor(state, state.press.get()));
    if (!state.movedBeyond) {
      Node* tapNode =
          bubble(hit, [](const PointerHandlers& h) { return static_cast<bool>(h.tap); });
      if (tapNode && tapNode == state.press.get())
        call(tapNode, &PointerHandlers::tap, dataFor(state, tapNode));
    }
  }
  if (!state.movedBeyond) {
    // A tap focuses the text node it lands on; the hit is taken again, the tap
    // handler may have changed the scene.
    Node* textNode = bubble(dispatchHit(canvas), takesText);
    // The press and the lift must reach the same text node.
    if (textNode && textNode == state.textPress.get()) setFocus(textNode);
  }
  if (state.dragging) {
    // The hit is taken again: the up handlers may have changed the scene.
    Node* dropNode = bubble(dispatchHit(canvas),
                            [](const PointerHandlers& h) { return static_cast<bool>(h.drop); });
    NodeRef dropRef = dropNode;
    if (usable(dropRef)) call(dropNode, &PointerHandlers::drop, dataFor(state, dropNode));
    // Checked again because the drop handler may have removed the dragged node.
    if (usable(state.dragged))
      call(state.dragged.get(), &PointerHandlers::endDrag, dataFor(state, state.dragged.get()));
  }
  // Cleared only after the handlers above, whose event data reads press and dragged from this
  // state.
  state.down = false;
  state.dragging = false;
  state.press = {};
  state.candidate = {};
  state.dragged = {};
  state.textPress = {};
  // A finger leaves when it lifts.
  hover(state, nullptr, dataFor(state, nullptr));
  if (primaryPointer_ == state.id) primaryPointer_ = -1;
}

// ---- hit tests

namespace {

// An inactive node hides its whole subtree, while a node without a hit shape still lets its
// children be hit. The return value matters only with firstOnly, where it stops the search;
// otherwise a child and its parent can both be collected.
bool collectIn(Node& node, Vec2 point, std::vector<Node*>& out, bool firstOnly) {
  if (!node.activeSelf() || node.destroyed()) return false;
  // Topmost first: later children, then earlier ones, then the node itself.
  for (int i = node.childCount() - 1; i >= 0; --i)
    if (collectIn(*node.child(i), point, out, firstOnly) && firstOnly) return true;
  if (node.hitShape() && node.raycast() && node.hitShapeContains(point)) {
    out.push_back(&node);
    return true;
  }
  return false;
}

}  // namespace

void Input::collect(Vec2 canvas, std::vector<Node*>& out, bool onlySpace, Space space,
                    bool firstOnly) const {
  std::vector<Layer*> layers = scene_.layersInDrawOrder();
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    Layer* l = *it;
    if (!l->inputEnabled() || (onlySpace && l->space() != space)) continue;
    // Converted for each layer, since the same canvas point has different coordinates in different
    // spaces.
    const Vec2 p = scene_.canvasToSpace(l->space(), canvas);
    if (collectIn(l->root(), p, out, firstOnly) && firstOnly) return;
  }
}

std::vector<Node*> Input::hitAll(Vec2 canvas) const {
  std::vector<Node*> out;
  // With onlySpace false the space argument is ignored.
  collect(canvas, out, false, Space::Canvas, false);
  return out;
}

Node* Input::hitTest(Vec2 canvas) const {
  std::vector<Node*> out;
  collect(canvas, out, false, Space::Canvas, true);
  return out.empty() ? nullptr : out.front();
}

Node* Input::hitTest(Vec2 canvas, Space space) const {
  std::vector<Node*> out;
  collect(canvas, out, true, space, true);
  return out.empty() ? nullptr : out.front();
}

Node* Input::hitTestTag(Vec2 canvas, std::string_view tag) const {
  for (Node* n : hitAll(canvas))
    if (n->tag() == tag) return n;
  return nullptr;
}

}  // namespace kalvor::engine
