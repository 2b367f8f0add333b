// Node: one element of the scene tree. Owns its children and components;
// carries a local transform, alpha and tint, optional content, an optional hit
// shape and an optional layout.
//
// Spaces: a node lives on a Layer (see scene.h), whose space is World or
// Canvas (see space.h). "World" positions and rectangles below mean the root
// coordinates of the node's layer: world units on world layers, canvas units
// on canvas layers. A node outside any layer counts as canvas.
//
// Destroying: destroy() ends the subtree at once (routines and tweens owned by
// its nodes stop, handlers go, find and input no longer see it) and frees it at
// the end of the frame, so it is safe from any update, callback or routine.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/loop/owner_token.h"
#include "engine/scene/component.h"
#include "engine/scene/geometry.h"
#include "engine/scene/hit_shape.h"
#include "engine/scene/layout.h"
#include "engine/scene/node_content.h"
#include "engine/scene/pointer_handlers.h"
#include "engine/scene/space.h"

namespace kalvor::engine {

class Layer;
class Node;
class Scene;

// A non-owning link to a node that notices its end: get() is null once the
// node was destroyed or freed.
class NodeRef {
 public:
  NodeRef() = default;
  NodeRef(Node* node);  // NOLINT: a plain pointer converts
  Node* get() const { return life_.expired() ? nullptr : node_; }
  explicit operator bool() const { return get() != nullptr; }
  Node* operator->() const { return get(); }
  friend bool operator==(const NodeRef& a, const NodeRef& b) { return a.get() == b.get(); }

 private:
  Node* node_ = nullptr;
  std::weak_ptr<const void> life_;
};

// "Instantiate from a template": a builder that makes a subtree.
using NodeBuilder = std::function<std::unique_ptr<Node>()>;

class Node {
 public:
  explicit Node(std::string name = {});
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // ---- identity
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  // "Layer/A/B": the names from the layer root down, for logs and dumps.
  std::string path() const;

  // ---- tree
  Node* parent() const { return parent_; }
  // The new child becomes the last sibling (drawn on top of the others).
  Node& createChild(std::string name);
  Node& addChild(std::unique_ptr<Node> child);
  Node& instantiate(const NodeBuilder& builder);
  // Takes this node out of its parent without destroying it.
  std::unique_ptr<Node> detach();
  // Moves this node under another parent, as its last child. With
  // keepWorldPosition its layer-space position is kept, else its local one.
  void setParent(Node& newParent, bool keepWorldPosition = false);

  // Live children only (destroyed ones are gone at once).
  int childCount() const { return static_cast<int>(children_.size()); }
  Node* child(int index) const;
  // A copy: safe to iterate while destroying or adding children.
  std::vector<Node*> children() const;
  int siblingIndex() const;
  void setSiblingIndex(int index);  // clamped
  void setAsFirstSibling() { setSiblingIndex(0); }
  void setAsLastSibling();
  bool isAncestorOf(const Node& other) const;

  // "A/B/C" by names below this node ("" is this node). First match at each
  // step, inactive nodes included.
  Node* find(std::string_view path) const;
  // First descendant with the name (or tag), depth-first, parents before
  // children, inactive nodes included.
  Node* findByName(std::string_view name) const;
  Node* findWithTag(std::string_view tag) const;
  std::vector<Node*> findAllWithTag(std::string_view tag) const;
  // Every descendant, depth-first, parents before children.
  void forEachDescendant(const std::function<void(Node&)>& visit) const;

  // ---- life
  void destroy();
  void destroyChildren();
  bool destroyed() const { return destroyed_; }
  // Expires when the node is destroyed or freed (what NodeRef watches).
  std::weak_ptr<const void> life() const { return life_; }
  // Routines, tweens and hooks owned by this node stop when it is destroyed.
  OwnerToken& owner() { return owner_; }
  Scene* scene() const { return scene_; }
  Layer* layer() const { return layer_; }
  Space space() const;

  // ---- active
  void setActive(bool active);
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;

  // ---- transform (local to the parent)
  Vec2 position() const { return position_; }
  void setPosition(Vec2 p) { position_ = p; }
  Vec2 scale() const { return scale_; }
  void setScale(Vec2 s) { scale_ = s; }
  void setScale(float s) { scale_ = {s, s}; }
  float rotation() const { return rotation_; }  // degrees, counter-clockwise
  void setRotation(float degrees) { rotation_ = degrees; }

  Transform2D localTransform() const;
  Transform2D worldTransform() const;  // to layer space
  Vec2 worldPosition() const;
  void setWorldPosition(Vec2 p);
  // Local to layer space and back.
  Vec2 toWorld(Vec2 local) const { return worldTransform().apply(local); }
  Vec2 toLocal(Vec2 world) const { return worldTransform().inverse().apply(world); }

  // ---- look
  float alpha() const { return alpha_; }
  void setAlpha(float a) { alpha_ = a; }
  // Own alpha times every ancestor's (the layer root's is the layer opacity).
  float worldAlpha() const;
  Color color() const { return color_; }  // tint of the node's own content
  void setColor(Color c) { color_ = c; }
  // Tint with its alpha multiplied by worldAlpha(): what the renderer uses.
  Color drawColor() const;

  // ---- content
  void setSprite(std::string asset, Vec2 size);
  void setText(TextContent text);
  void setImage(std::shared_ptr<const Image> image, Vec2 size);
  // A solid rectangle in the given colour (the tint).
  void setFill(Vec2 size, Color color);
  void clearContent() { content_ = std::monostate{}; }
  const NodeContent& content() const { return content_; }
  SpriteContent* sprite() { return std::get_if<SpriteContent>(&content_); }
  const SpriteContent* sprite() const { return std::get_if<SpriteContent>(&content_); }
  TextContent* text() { return std::get_if<TextContent>(&content_); }
  const TextContent* text() const { return std::get_if<TextContent>(&content_); }
  ImageContent* image() { return std::get_if<ImageContent>(&content_); }
  const ImageContent* image() const { return std::get_if<ImageContent>(&content_); }
  const FillContent* fill() const { return std::get_if<FillContent>(&content_); }

  // The node's rectangle size in local units: the explicit size when set, else
  // the content's (sprite and image size, measured text), else {0, 0}.
  Vec2 size() const;
  // Explicit size (panels, text boxes); {0, 0} goes back to the content's.
  void setSize(Vec2 size) { size_ = size; }
  // size() centred on the pivot, local units.
  Rect localRect() const { return Rect::centered({}, size()); }
  // Bounding box of localRect() in layer space / in canvas units (world
  // nodes through the scene's camera).
  Rect worldRect() const;
  Rect canvasRect() const;

  // ---- hit shape
  void setHitShape(HitShape shape) { hit_ = shape; }
  void clearHitShape() { hit_.reset(); }
  const std::optional<HitShape>& hitShape() const { return hit_; }
  // Off: hit tests look through this node (a dragged tile lets the drop
  // reach what lies beneath). On by default; a node without hit shape is never
  // hit either way.
  bool raycast() const { return raycast_; }
  void setRaycast(bool on) { raycast_ = on; }
  // Whether a layer-space point lies in the hit shape (ignores raycast and
  // active flags).
  bool hitShapeContains(Vec2 worldPoint) const;
  // Bounding box of the hit shape in layer space (empty rect without one).
  Rect hitWorldRect() const;

  // ---- layout of the children
  void setLayout(Layout layout) { layout_ = layout; }
  void clearLayout() { layout_.reset(); }
  Layout* layout() { return layout_ ? &*layout_ : nullptr; }
  const Layout* layout() const { return layout_ ? &*layout_ : nullptr; }
  // Lays the children out now, whether or not anything changed.
  void applyLayout();
  // What the loop calls every frame: lays out only when the row changed
  // (children, their sizes, the layout or the parent's size), so a
  // tween or drag that moves a laid-out child is not undone.
  void applyLayoutIfChanged();
  // A child that ignores its parent's layout keeps its own position and takes
  // no room in the row (a tile being dragged, an icon flying off).
  bool ignoresLayout() const { return ignoreLayout_; }
  void setIgnoreLayout(bool ignore) { ignoreLayout_ = ignore; }

  // ---- components
  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    attachComponent(std::move(owned));
    return ref;
  }
  template <class T>
  T* getComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // A copy, safe to iterate while components are added.
  std::vector<Component*> components() const;

  // ---- pointer handlers
  PointerHandlers& handlers();
  const PointerHandlers* handlersIfAny() const { return handlers_.get(); }
  Node& onTap(PointerHandler h) { return set(&PointerHandlers::tap, std::move(h)); }
  Node& onDown(PointerHandler h) { return set(&PointerHandlers::down, std::move(h)); }
  Node& onUp(PointerHandler h) { return set(&PointerHandlers::up, std::move(h)); }
  Node& onBeginDrag(PointerHandler h) { return set(&PointerHandlers::beginDrag, std::move(h)); }
  Node& onDrag(PointerHandler h) { return set(&PointerHandlers::drag, std::move(h)); }
  Node& onEndDrag(PointerHandler h) { return set(&PointerHandlers::endDrag, std::move(h)); }
  Node& onDrop(PointerHandler h) { return set(&PointerHandlers::drop, std::move(h)); }
  Node& onEnter(PointerHandler h) { return set(&PointerHandlers::enter, std::move(h)); }
  Node& onExit(PointerHandler h) { return set(&PointerHandlers::exit, std::move(h)); }
  Node& onText(TextHandler h);
  // The handlers of this node live only as long as the owner: a screen or
  // controller that puts handlers on nodes it does not own (a shared layer)
  // passes its token, and its handlers go with it.
  Node& setHandlerOwner(const OwnerToken& owner);

 private:
  friend class Scene;
  friend class Layer;
  friend class Loop;

  Node& set(PointerHandler PointerHandlers::*slot, PointerHandler h);
  void attachComponent(std::unique_ptr<Component> component);
  void bind(Scene* scene, Layer* layer);
  void markDestroyed();
  void notifyActive(bool nowActive);
  int indexOf(const Node* child) const;
  // The children as links that notice their end: for walks whose hooks may
  // destroy nodes (freed at once outside a scene).
  std::vector<NodeRef> childRefs() const;

  std::string name_;
  std::string tag_;
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Scene* scene_ = nullptr;
  Layer* layer_ = nullptr;
  OwnerToken owner_;
  std::shared_ptr<char> life_ = std::make_shared<char>(0);

  bool active_ = true;
  bool destroyed_ = false;
  bool raycast_ = true;
  bool ignoreLayout_ = false;
  std::size_t layoutSignature_ = 0;

  Vec2 position_;
  Vec2 scale_{1, 1};
  float rotation_ = 0;
  float alpha_ = 1;
  Color color_ = Color::white();
  Vec2 size_;

  NodeContent content_;
  std::optional<HitShape> hit_;
  std::optional<Layout> layout_;
  std::unique_ptr<PointerHandlers> handlers_;
};

}  // namespace kalvor::engine
