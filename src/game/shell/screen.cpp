/*
 * Keeps a record of each layer name, root node and bus subscription as a screen takes it on, and
 * undoes them all in the destructor, stopping the screen's routines before its nodes go.
 */
#include "game/shell/screen.h"

namespace kalvor {

Screen::~Screen() {
  // Off the bus first: nothing is delivered to a screen on its way out.
  subscriptions_.clear();
  // Routines first: their frames may point into nodes that go next.
  context_.loop.routines().stopOwner(owner_);
  owner_.release();
  // A root hangs under a parent the screen may not own, so it can be gone before the screen is;
  // hence the null test.
  for (const engine::NodeRef& root : roots_)
    if (engine::Node* n = root.get()) n->destroy();
  for (const std::string& name : layers_) context_.scene.removeLayer(name);
}

engine::Layer& Screen::addLayer(std::string name, engine::Space space, LayerOrder order) {
  // Copied before the move below takes the name away; the destructor removes the layer by this
  // copy.
  layers_.push_back(name);
  return context_.scene.addLayer(std::move(name), space, sortingOrder(order));
}

engine::Node& Screen::addRoot(engine::Node& parent, std::string name) {
  engine::Node& node = parent.createChild(std::move(name));
  roots_.push_back(&node);
  return node;
}

engine::Node& Screen::onTap(engine::Node& node, engine::PointerHandler handler) {
  node.onTap(std::move(handler));
  node.setHandlerOwner(owner_);
  return node;
}

engine::Node& Screen::onDrag(engine::Node& node, DragHandlers handlers) {
  // An empty handler is skipped, so it does not replace one set on the node earlier.
  if (handlers.begin) node.onBeginDrag(std::move(handlers.begin));
  if (handlers.drag) node.onDrag(std::move(handlers.drag));
  if (handlers.end) node.onEndDrag(std::move(handlers.end));
  if (handlers.drop) node.onDrop(std::move(handlers.drop));
  node.setHandlerOwner(owner_);
  return node;
}

void Screen::observe(NotificationObserver& observer, std::string_view name) {
  subscriptions_.push_back(NotificationCenter::DefaultCenter().Subscribe(observer, name));
}

}  // namespace kalvor
