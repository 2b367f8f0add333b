/*
 * Keeps the layers and the nodes waiting to be freed, and answers lookups by path, name and tag.
 * Removal has two stages: once a layer's root is destroyed, layer() and layersInDrawOrder() skip
 * it, but its memory goes only in endFrame(), so a Layer pointer taken during a frame holds until
 * then. Path lookups go through layer() in creation order, while name and tag searches, the
 * active-node walk and layouts follow draw order.
 */
#include "engine/scene/scene.h"

#include <algorithm>

namespace kalvor::engine {

Scene::Scene() : input_(std::make_unique<Input>(*this)) {}

Scene::~Scene() {
  // Nodes go while the rest of the scene is still whole for their hooks; the
  // layer list is emptied before, so a hook looking a node up finds nothing
  // half-freed. What the hooks destroy meanwhile goes last.
  endFrame();
  std::vector<std::unique_ptr<Layer>> layers = std::move(layers_);
  layers_.clear();
  layers.clear();
  endFrame();
}

Layer& Scene::addLayer(std::string name, Space space, int sortingOrder) {
  auto layer = std::make_unique<Layer>(*this, std::move(name), space, sortingOrder);
  // The counter is not reset by removals, so a later layer still gets a higher index than the
  // earlier ones.
  layer->creationIndex_ = nextLayerIndex_++;
  // Layers live on the heap, so the returned reference survives later growth of layers_.
  layers_.push_back(std::move(layer));
  return *layers_.back();
}

Layer* Scene::layer(std::string_view name) const {
  for (const auto& l : layers_)
    if (!l->root().destroyed() && l->name() == name) return l.get();
  return nullptr;
}

void Scene::removeLayer(std::string_view name) {
  if (Layer* l = layer(name)) l->root().destroy();
}

std::vector<Layer*> Scene::layersInDrawOrder() const {
  std::vector<Layer*> out;
  out.reserve(layers_.size());
  for (const auto& l : layers_)
    if (!l->root().destroyed()) out.push_back(l.get());
  // The sort must be stable to keep creation order among equals: A, B, C with orders 10, 0, 10
  // come out as B, A, C.
  std::stable_sort(out.begin(), out.end(), [](const Layer* a, const Layer* b) {
    return a->sortingOrder() < b->sortingOrder();
  });
  return out;
}

// "Hud/A/B" splits into layer "Hud" and the rest "A/B"; without a slash the layer's root is the
// answer.
Node* Scene::find(std::string_view path) const {
  const std::size_t slash = path.find('/');
  Layer* l = layer(path.substr(0, slash));
  if (!l) return nullptr;
  if (slash == std::string_view::npos) return &l->root();
  return l->root().find(path.substr(slash + 1));
}

Node* Scene::findByName(std::string_view name) const {
  for (Layer* l : layersInDrawOrder()) {
    if (l->root().name() == name) return &l->root();
    if (Node* n = l->root().findByName(name)) return n;
  }
  return nullptr;
}

Node* Scene::findWithTag(std::string_view tag) const {
  for (Layer* l : layersInDrawOrder()) {
    if (l->root().tag() == tag) return &l->root();
    if (Node* n = l->root().findWithTag(tag)) return n;
  }
  return nullptr;
}

std::vector<Node*> Scene::findAllWithTag(std::string_view tag) const {
  std::vector<Node*> out;
  for (Layer* l : layersInDrawOrder()) {
    if (l->root().tag() == tag) out.push_back(&l->root());
    for (Node* n : l->root().findAllWithTag(tag)) out.push_back(n);
  }
  return out;
}

void Scene::setTextMeasurer(const TextMeasurer* measurer) { measurer_ = measurer; }

const TextMeasurer& Scene::textMeasurer() const {
  return measurer_ ? *measurer_ : defaultTextMeasurer();
}

Vec2 Scene::canvasToSpace(Space space, Vec2 canvas) const {
  return space == Space::World ? camera_.canvasToWorld(canvas) : canvas;
}

Vec2 Scene::spaceToCanvas(Space space, Vec2 point) const {
  return space == Space::World ? camera_.worldToCanvas(point) : point;
}

namespace {

// Checking the node's own flag is enough, since the walk only gets here through active parents;
// returning early cuts off the whole subtree.
void visitActive(Node& node, const std::function<void(Node&)>& visit) {
  if (!node.activeSelf() || node.destroyed()) return;
  visit(node);
  for (int i = 0; i < node.childCount(); ++i) visitActive(*node.child(i), visit);
}

}  // namespace

void Scene::forEachActiveNode(const std::function<void(Node&)>& visit) const {
  for (Layer* l : layersInDrawOrder()) visitActive(l->root(), visit);
}

void Scene::applyLayouts() {
  forEachActiveNode([](Node& n) {
    if (const Layout* layout = n.layout(); layout && layout->enabled) n.applyLayoutIfChanged();
  });
}

void Scene::endFrame() {
  // Freeing may run hooks that destroy more: repeat until nothing is left.
  while (!graveyard_.empty()) {
    // Freed nodes may call bury() and so push into graveyard_; moving the list out first keeps
    // them from changing the vector being cleared.
    auto dead = std::move(graveyard_);
    graveyard_.clear();
    dead.clear();
  }
  std::vector<std::unique_ptr<Layer>> removed;
  // Moving the layers out leaves null entries, which must be erased before the layers are freed:
  // layer() dereferences every entry, and a hook may call it.
  for (auto& l : layers_)
    if (l->root().destroyed()) removed.push_back(std::move(l));
  std::erase_if(layers_, [](const auto& l) { return !l; });
  removed.clear();
}

}  // namespace kalvor::engine
