#pragma once

// Screen: the owner of what one screen, popup or board starts. Everything it
// builds hangs from its layers or its root nodes, and every routine, tween and
// input handler it starts is bound to its owner token; destroying it stops all
// of that and removes its layers and roots. Nothing it registered outlives it.
//
// A controller that draws (HUD, popups, menus, boards) derives from Screen and
// builds its nodes in its constructor or in a build step, with its layout
// numbers at the top of its source file.

#include <string>
#include <vector>

#include "engine/loop/loop.h"
#include "engine/loop/owner_token.h"
#include "engine/scene/layer.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "engine/services.h"
#include "game/core/notification_center.h"
#include "game/shell/layer_order.h"

namespace kalvor {

// What a screen needs to be built: the scene it draws into, the loop that
// steps it and the platform services (never null inside the game).
struct ShellContext {
  engine::Scene& scene;
  engine::Loop& loop;
  engine::Services& services;
};

class Screen {
 public:
  explicit Screen(ShellContext context) : context_(context) {}
  virtual ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  const ShellContext& context() const { return context_; }
  engine::Scene& scene() const { return context_.scene; }
  engine::Loop& loop() const { return context_.loop; }
  engine::Tweener& tweens() const { return context_.loop.tweens(); }
  engine::Services& services() const { return context_.services; }
  const engine::OwnerToken& owner() const { return owner_; }

 protected:
  // A layer of this screen, removed with it.
  engine::Layer& addLayer(std::string name, engine::Space space, LayerOrder order);
  // A node this screen builds under someone else's parent (a shared layer, a
  // mini-game layer); it is destroyed with the screen and its handlers end
  // with the screen even if the node is moved elsewhere.
  engine::Node& addRoot(engine::Node& parent, std::string name);
  // Routines and tweens bound to this screen: they end when it goes.
  engine::RoutineHandle start(engine::Routine routine) {
    return context_.loop.start(std::move(routine), owner_);
  }
  engine::Tween own(engine::Tween tween) {
    tween.setOwner(owner_);
    return tween;
  }
  // Handlers of a node: tap, with the node's handlers bound to this screen.
  engine::Node& onTap(engine::Node& node, engine::PointerHandler handler);
  // The drag handlers of a node (any may be left empty), bound the same way.
  struct DragHandlers {
    engine::PointerHandler begin = {};
    engine::PointerHandler drag = {};
    engine::PointerHandler end = {};
    engine::PointerHandler drop = {};  // another node's drag let go over this one
  };
  engine::Node& onDrag(engine::Node& node, DragHandlers handlers);
  // An observer (this screen or one of its parts) listens to a name of the
  // default bus until the screen goes.
  void observe(NotificationObserver& observer, std::string_view name);
  void addUpdate(engine::Loop::Hook hook) { context_.loop.addUpdate(owner_, std::move(hook)); }
  void addLateUpdate(engine::Loop::Hook hook) {
    context_.loop.addLateUpdate(owner_, std::move(hook));
  }

 private:
  ShellContext context_;
  engine::OwnerToken owner_;
  std::vector<std::string> layers_;
  std::vector<engine::NodeRef> roots_;
  std::vector<NotificationCenter::Subscription> subscriptions_;
};

}  // namespace kalvor
