// What a node does with pointer and text events. Handlers are plain callbacks,
// one per kind; the Input dispatcher finds pointer handlers by hit test and
// sends text to the node with the keyboard focus (see input.h).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/scene/geometry.h"

namespace kalvor::engine {

class Node;

struct PointerEventData {
  int pointerId = 0;
  Vec2 canvasPosition;  // where the pointer is now, canvas units
  Vec2 pressPosition;   // where it went down
  Vec2 delta;           // movement since the last event of this pointer
  // The position in the receiving node's layer space (world units for world
  // layers, canvas units otherwise).
  Vec2 spacePosition;
  Node* pressed = nullptr;  // node whose handler took the press, if any
  Node* dragged = nullptr;  // node being dragged, if any (set on drop)
};

using PointerHandler = std::function<void(const PointerEventData&)>;

enum class TextEventKind {
  Type,       // letters typed or pasted: `text`, valid UTF-8, never empty
  Backspace,  // take the last letter off
  Enter,      // the line is done
};

struct TextEventData {
  TextEventKind kind = TextEventKind::Type;
  std::string text;
};

using TextHandler = std::function<void(const TextEventData&)>;

struct PointerHandlers {
  PointerHandler down;
  PointerHandler up;         // the node that took the down, wherever the pointer is
  PointerHandler tap;        // down and up on this node, without a drag
  PointerHandler beginDrag;  // the pointer moved beyond the drag threshold
  PointerHandler drag;       // every move while dragged, the first included
  PointerHandler endDrag;    // the pointer went up after a drag
  PointerHandler drop;       // a drag ended over this node
  PointerHandler enter;
  PointerHandler exit;
  // A node with this handler takes text: a tap on it gives it the focus.
  TextHandler text;

  // Set by Node::setHandlerOwner: once that owner is gone the handlers are
  // dead, so a handler that captured its controller never outlives it.
  std::weak_ptr<const void> owner;
  bool owned = false;
  bool alive() const { return !owned || !owner.expired(); }
};

}  // namespace kalvor::engine
