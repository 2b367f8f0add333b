/*
 * Keeps the scene tree: who owns whom, which nodes count as active, where they stand and how a
 * subtree ends. A parent owns its children; the links back up are plain pointers, from which world
 * position, alpha and active state are computed on request. Moving a node or switching it on or
 * off compares its active state before and after, and tells components only when it differs.
 * Component hooks can edit the tree, so notifyActive() and markDestroyed() check weak links before
 * following a node. Destroying ends the whole subtree first, then unlinks it.
 */
#include "engine/scene/node.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/loop/guarded.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "engine/scene/text_measurer.h"

namespace kalvor::engine {

// life() of a destroyed node is already empty, so a link made to one is null from the start.
NodeRef::NodeRef(Node* node) : node_(node) {
  if (node) life_ = node->life();
}

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (!node_ || node_->destroyed() || !node_->activeInHierarchy()) return;
  if (on)
    guarded("Component onEnable", [&] { onEnable(); });
  else
    guarded("Component onDisable", [&] { onDisable(); });
}

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() {
  // Children go first, while this node is still whole for their hooks; the
  // list is emptied before, so a hook walking it finds no half-freed child.
  std::vector<std::unique_ptr<Node>> children = std::move(children_);
  children_.clear();
  children.clear();
  // Covers a node freed without destroy(), such as a detached one its holder drops. After
  // destroy() the hooks have already run, and the flag keeps onDestroy from running twice.
  if (!destroyed_) {
    for (auto& c : components_) guarded("Component onDestroy", [&] { c->onDestroy(); });
  }
  components_.clear();
}

std::string Node::path() const {
  std::vector<const Node*> chain;
  for (const Node* n = this; n; n = n->parent_) chain.push_back(n);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += (*it)->name_;
  }
  return out;
}

// ---- tree

Node& Node::createChild(std::string name) {
  return addChild(std::make_unique<Node>(std::move(name)));
}

Node& Node::addChild(std::unique_ptr<Node> child) {
  if (!child) {
    log::write("Node::addChild without a node under " + path() + "; an empty node stands in");
    child = std::make_unique<Node>();
  }
  // Read before the parent link is set, while the child still answers for itself. An active child
  // put under a hidden parent goes from true to false and gets onDisable; under an active parent
  // nothing changes and no hook runs.
  const bool wasActive = child->activeInHierarchy();
  Node& ref = *child;
  child->parent_ = this;
  children_.push_back(std::move(child));
  ref.bind(scene_, layer_);
  const bool nowActive = ref.activeInHierarchy();
  if (wasActive != nowActive && !ref.destroyed_) ref.notifyActive(nowActive);
  return ref;
}

// An empty builder, or one that returns null, leaves made null; addChild() then logs it and puts
// in an empty node, so a reference can still be returned.
Node& Node::instantiate(const NodeBuilder& builder) {
  std::unique_ptr<Node> made;
  if (builder) guarded("Node builder", [&] { made = builder(); });
  return addChild(std::move(made));
}

int Node::indexOf(const Node* child) const {
  for (std::size_t i = 0; i < children_.size(); ++i)
    if (children_[i].get() == child) return static_cast<int>(i);
  return -1;
}

std::unique_ptr<Node> Node::detach() {
  if (!parent_) return nullptr;
  const bool wasActive = activeInHierarchy();
  Node* parent = parent_;
  const int i = parent->indexOf(this);
  // Taken out of its slot before the erase; erasing a slot that still owns the node would free it
  // in the middle of this call.
  std::unique_ptr<Node> self = std::move(parent->children_[i]);
  parent->children_.erase(parent->children_.begin() + i);
  parent_ = nullptr;
  bind(nullptr, nullptr);
  // Without a parent only the node's own flag counts, so the state can only go from hidden to
  // active: a node that is on under a hidden parent gets onEnable here.
  if (wasActive != activeInHierarchy() && !destroyed_) notifyActive(!wasActive);
  return self;
}

void Node::setParent(Node& newParent, bool keepWorldPosition) {
  if (&newParent == parent_ && !keepWorldPosition) {
    setAsLastSibling();
    return;
  }
  if (&newParent == this || isAncestorOf(newParent)) {
    log::write("Node::setParent would make a loop: " + path() + " under " + newParent.path());
    return;
  }
  if (!parent_) {
    log::write("Node::setParent on a root node: " + path());
    return;
  }
  // Read before detach(), since it depends on the old ancestors. Only the position is restored
  // afterwards; local scale and rotation are kept as they are.
  const Vec2 world = worldPosition();
  newParent.addChild(detach());
  if (keepWorldPosition) setWorldPosition(world);
}

Node* Node::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[index].get();
}

std::vector<Node*> Node::children() const {
  std::vector<Node*> out;
  out.reserve(children_.size());
  for (const auto& c : children_) out.push_back(c.get());
  return out;
}

int Node::siblingIndex() const { return parent_ ? parent_->indexOf(this) : 0; }

void Node::setSiblingIndex(int index) {
  if (!parent_) return;
  auto& list = parent_->children_;
  const int from = parent_->indexOf(this);
  const int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  if (from == to) return;
  std::unique_ptr<Node> self = std::move(list[from]);
  list.erase(list.begin() + from);
  // The target counts in the finished list, after the node has left its old slot: in A B C D,
  // moving A to 2 gives B C A D.
  list.insert(list.begin() + to, std::move(self));
}

void Node::setAsLastSibling() {
  if (parent_) setSiblingIndex(parent_->childCount() - 1);
}

bool Node::isAncestorOf(const Node& other) const {
  for (const Node* n = other.parent_; n; n = n->parent_)
    if (n == this) return true;
  return false;
}

Node* Node::find(std::string_view path) const {
  const Node* at = this;
  std::size_t pos = 0;
  while (pos <= path.size() && at) {
    const std::size_t slash = path.find('/', pos);
    const std::string_view part =
        path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    if (!part.empty()) {
      // The first child with the name is taken for good: with two children A, where only the
      // second holds B, "A/B" finds nothing.
      const Node* next = nullptr;
      for (const auto& c : at->children_)
        if (c->name_ == part) {
          next = c.get();
          break;
        }
      at = next;
    }
    if (slash == std::string_view::npos) break;
    pos = slash + 1;
  }
  return const_cast<Node*>(at);
}

void Node::forEachDescendant(const std::function<void(Node&)>& visit) const {
  // A copy per level keeps the walk valid while the visitor edits the tree;
  // the life checks skip nodes the visitor destroyed (outside a scene those
  // are freed at once, so their pointers must not be followed).
  for (const NodeRef& ref : childRefs()) {
    if (!ref) continue;
    visit(*ref.get());
    if (Node* c = ref.get()) c->forEachDescendant(visit);
  }
}

std::vector<NodeRef> Node::childRefs() const {
  std::vector<NodeRef> out;
  out.reserve(children_.size());
  for (const auto& c : children_) out.emplace_back(c.get());
  return out;
}

Node* Node::findByName(std::string_view name) const {
  for (const auto& c : children_) {
    if (c->name_ == name) return c.get();
    if (Node* found = c->findByName(name)) return found;
  }
  return nullptr;
}

Node* Node::findWithTag(std::string_view tag) const {
  for (const auto& c : children_) {
    if (c->tag_ == tag) return c.get();
    if (Node* found = c->findWithTag(tag)) return found;
  }
  return nullptr;
}

std::vector<Node*> Node::findAllWithTag(std::string_view tag) const {
  std::vector<Node*> out;
  forEachDescendant([&](Node& n) {
    if (n.tag_ == tag) out.push_back(&n);
  });
  return out;
}

// ---- life

void Node::markDestroyed() {
  // Depth first, parents before children; a node's active state is read
  // before anything below it changes.
  const bool wasActive = activeInHierarchy();
  std::vector<Node*> order;
  order.push_back(this);
  // The list grows while it is read, which gives level order: A with children B and C, and D under
  // B, becomes A, B, C, D.
  for (std::size_t i = 0; i < order.size(); ++i)
    for (const auto& c : order[i]->children_) order.push_back(c.get());
  std::vector<bool> active(order.size());
  std::vector<std::weak_ptr<const void>> lives(order.size());
  // Everything is recorded before the first hook runs, because hooks may switch nodes off or free
  // them, and order holds plain pointers.
  for (std::size_t i = 0; i < order.size(); ++i) {
    active[i] = i == 0 ? wasActive : order[i]->activeInHierarchy();
    lives[i] = order[i]->life_;
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Expired: already destroyed by a hook (and, outside a scene, freed).
    if (lives[i].expired()) continue;
    Node* n = order[i];
    // Set before the hooks, so a hook that calls destroy() on this node returns at once; with
    // life_ reset as well, links to it already read null.
    n->destroyed_ = true;
    n->owner_.release();
    n->life_.reset();
    n->handlers_.reset();
    // Counted by index with the size read anew, as a hook may add a component and make the vector
    // move its storage.
    for (std::size_t k = 0; k < n->components_.size(); ++k) {
      Component* c = n->components_[k].get();
      if (active[i] && c->enabled_) guarded("Component onDisable", [&] { c->onDisable(); });
      guarded("Component onDestroy", [&] { c->onDestroy(); });
    }
  }
}

void Node::destroy() {
  if (destroyed_) return;
  markDestroyed();
  if (!parent_) return;  // a root: its owner (a layer, or the caller) frees it
  Scene* scene = scene_;
  // Detach without the active notifications: the subtree is already ended.
  Node* parent = parent_;
  const int i = parent->indexOf(this);
  std::unique_ptr<Node> self = std::move(parent->children_[i]);
  parent->children_.erase(parent->children_.begin() + i);
  parent_ = nullptr;
  if (scene) {
    scene->bury(std::move(self));  // freed at the end of the frame
  } else {
    // This node ends here; no member may be touched after this line.
    self.reset();  // outside any scene nothing walks the tree: free now
  }
}

void Node::destroyChildren() {
  // A child's hooks may destroy its siblings (freed at once outside a scene).
  for (const NodeRef& ref : childRefs())
    if (Node* c = ref.get()) c->destroy();
}

Space Node::space() const { return layer_ ? layer_->space() : Space::Canvas; }

void Node::bind(Scene* scene, Layer* layer) {
  scene_ = scene;
  layer_ = layer;
  for (auto& c : children_) c->bind(scene, layer);
}

// ---- active

bool Node::activeInHierarchy() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->active_) return false;
  return true;
}

void Node::setActive(bool active) {
  if (active_ == active || destroyed_) {
    active_ = active;
    return;
  }
  // Under a hidden ancestor both reads are false, so only the flag changes; the hooks run when the
  // ancestor is shown.
  const bool was = activeInHierarchy();
  active_ = active;
  const bool now = activeInHierarchy();
  if (was != now) notifyActive(now);
}

// Runs the hooks of this node, then goes down into children whose own flag is on. A child switched
// off itself was hidden before and stays hidden, so its branch is skipped.
void Node::notifyActive(bool nowActive) {
  // A hidden box keeps no keyboard: shown again it waits for a tap.
  if (!nowActive && scene_) scene_->input().loseFocus(*this);
  const std::weak_ptr<const void> self = life_;
  for (std::size_t k = 0; k < components_.size(); ++k) {
    Component* c = components_[k].get();
    if (!c->enabled_) continue;
    if (nowActive)
      guarded("Component onEnable", [&] { c->onEnable(); });
    else
      guarded("Component onDisable", [&] { c->onDisable(); });
    if (self.expired()) return;  // destroyed by the hook
  }
  // Hooks may destroy nodes (freed at once outside a scene): follow lives.
  for (const NodeRef& ref : childRefs())
    if (Node* c = ref.get(); c && c->active_) c->notifyActive(nowActive);
}

// ---- transform

Transform2D Node::localTransform() const {
  return Transform2D::fromTRS(position_, rotation_, scale_);
}

Transform2D Node::worldTransform() const {
  Transform2D t = localTransform();
  for (const Node* n = parent_; n; n = n->parent_) t = n->localTransform() * t;
  return t;
}

// The node's own scale and rotation do not move its pivot, so the parent's transform is enough: at
// x 5 under a root at x 10 with scale 2, it is 10 + 2 * 5 = 20.
Vec2 Node::worldPosition() const {
  return parent_ ? parent_->worldTransform().apply(position_) : position_;
}

void Node::setWorldPosition(Vec2 p) {
  position_ = parent_ ? parent_->worldTransform().inverse().apply(p) : p;
}

// ---- look

float Node::worldAlpha() const {
  float a = 1;
  for (const Node* n = this; n; n = n->parent_) a *= n->alpha_;
  return a;
}

Color Node::drawColor() const {
  Color c = color_;
  c.a *= worldAlpha();
  return c;
}

// ---- content

void Node::setSprite(std::string asset, Vec2 size) {
  content_ = SpriteContent{std::move(asset), size};
}
void Node::setText(TextContent text) { content_ = std::move(text); }
void Node::setImage(std::shared_ptr<const Image> image, Vec2 size) {
  content_ = ImageContent{std::move(image), size};
}
void Node::setFill(Vec2 size, Color color) {
  content_ = FillContent{size};
  color_ = color;
}

// ---- layout

void Node::applyLayout() {
  engine::applyLayout(*this);
  layoutSignature_ = engine::layoutSignature(*this);
}

void Node::applyLayoutIfChanged() {
  const std::size_t signature = engine::layoutSignature(*this);
  if (signature == layoutSignature_) return;
  engine::applyLayout(*this);
  // Taken before the placing but still right: applyLayout() writes positions only, and they are
  // not part of the signature.
  layoutSignature_ = signature;
}

Vec2 Node::size() const {
  // One side is enough to make the size explicit: {100, 0} is a box of height 0, not of the
  // content's height.
  if (size_.x != 0 || size_.y != 0) return size_;
  if (const auto* s = sprite()) return s->size;
  if (const auto* i = image()) return i->size;
  if (const auto* f = fill()) return f->size;
  if (const auto* t = text()) {
    const TextMeasurer& m = scene_ ? scene_->textMeasurer() : defaultTextMeasurer();
    return m.measure(*t);
  }
  return {};
}

Rect Node::worldRect() const { return worldTransform().applyRect(localRect()); }

Rect Node::canvasRect() const {
  const Rect r = worldRect();
  if (space() == Space::World && scene_) return scene_->camera().worldRectToCanvas(r);
  return r;
}

// ---- hit shape

namespace {

// Local box of the hit shape; a circle gives its bounding square. Without a radius the circle fits
// the shorter side: 80 by 40 gives radius 20.
Rect hitLocalRect(const HitShape& hit, Vec2 nodeSize) {
  if (hit.kind == HitShape::Kind::Circle) {
    const float r = hit.radius > 0 ? hit.radius : std::min(nodeSize.x, nodeSize.y) / 2;
    return Rect::centered(hit.offset, {2 * r, 2 * r});
  }
  const Vec2 size = (hit.size.x != 0 || hit.size.y != 0) ? hit.size : nodeSize;
  return Rect::centered(hit.offset, size);
}

}  // namespace

bool Node::hitShapeContains(Vec2 worldPoint) const {
  if (!hit_) return false;
  const Transform2D t = worldTransform();
  // A node scaled to 0 cannot be inverted and counts as not hit.
  if (!t.invertible()) return false;
  // The point is brought into local space, not the shape out of it, so rotated and unevenly scaled
  // shapes are tested exactly.
  const Vec2 local = t.inverse().apply(worldPoint);
  const Rect box = hitLocalRect(*hit_, size());
  if (hit_->kind == HitShape::Kind::Circle) {
    const float r = box.width / 2;
    return distance(local, box.center()) <= r;
  }
  return box.contains(local);
}

Rect Node::hitWorldRect() const {
  if (!hit_) return {};
  return worldTransform().applyRect(hitLocalRect(*hit_, size()));
}

// ---- components and handlers

void Node::attachComponent(std::unique_ptr<Component> component) {
  Component* c = component.get();
  c->node_ = this;
  components_.push_back(std::move(component));
  // On a hidden node onEnable waits for notifyActive(); on a destroyed one it is not called.
  if (!destroyed_ && c->enabled_ && activeInHierarchy())
    guarded("Component onEnable", [&] { c->onEnable(); });
}

std::vector<Component*> Node::components() const {
  std::vector<Component*> out;
  out.reserve(components_.size());
  for (const auto& c : components_) out.push_back(c.get());
  return out;
}

PointerHandlers& Node::handlers() {
  if (!handlers_) handlers_ = std::make_unique<PointerHandlers>();
  return *handlers_;
}

Node& Node::setHandlerOwner(const OwnerToken& owner) {
  if (destroyed_) return *this;
  // One owner covers the whole set: a second call replaces it for handlers set earlier too.
  handlers().owner = owner.watch();
  handlers().owned = true;
  return *this;
}

Node& Node::onText(TextHandler h) {
  if (destroyed_) return *this;
  handlers().text = std::move(h);
  return *this;
}

// Each slot holds one handler, and setting it again replaces the former one.
Node& Node::set(PointerHandler PointerHandlers::*slot, PointerHandler h) {
  if (destroyed_) return *this;  // a destroyed node takes no more input
  handlers().*slot = std::move(h);
  return *this;
}

}  // namespace kalvor::engine
