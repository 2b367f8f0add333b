// Component: behaviour attached to a node, stepped by the loop. Its life ends
// with its node: destroying the node calls onDisable (when it was active),
// then onDestroy, and frees it at the end of the frame.
//
// Hooks run only while the node is active in the hierarchy and the component
// is enabled; start() runs once, just before the first update.
#pragma once

#include "engine/loop/time.h"

namespace kalvor::engine {

class Node;

class Component {
 public:
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Node& node() const { return *node_; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);

  virtual void start() {}
  // The loop's update phase (after input, before routines).
  virtual void update(const Time&) {}
  // The loop's late phase (after tweens and layouts): cameras, followers.
  virtual void lateUpdate(const Time&) {}
  // The node became active in the hierarchy (or the component was added or
  // enabled on an active node), and the reverse.
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}

 protected:
  Component() = default;

 private:
  friend class Node;
  friend class Loop;
  Node* node_ = nullptr;
  bool enabled_ = true;
  bool started_ = false;
};

}  // namespace kalvor::engine
