// Layer: one screen layer of the scene, with its own root node. Layers are
// drawn, and hit-tested from the top, by sorting order (ties: creation order);
// inside a layer, parents before children and later siblings on top.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/node.h"
#include "engine/scene/space.h"

namespace kalvor::engine {

class Scene;

class Layer {
 public:
  Layer(Scene& scene, std::string name, Space space, int sortingOrder);
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  const std::string& name() const { return root_->name(); }
  Space space() const { return space_; }
  Scene& scene() const { return *scene_; }
  Node& root() const { return *root_; }

  int sortingOrder() const { return sortingOrder_; }
  void setSortingOrder(int order) { sortingOrder_ = order; }
  // The root's alpha: every node of the layer is multiplied by it, and the
  // cross-fades tween it (Tweener::fade on root()).
  float opacity() const { return root_->alpha(); }
  void setOpacity(float opacity) { root_->setAlpha(opacity); }
  // The root's active flag: an inactive layer is neither drawn nor hit.
  bool visible() const { return root_->activeSelf(); }
  void setVisible(bool on) { root_->setActive(on); }
  // Off: the layer is drawn but pointer events and hit tests pass through it.
  bool inputEnabled() const { return inputEnabled_; }
  void setInputEnabled(bool on) { inputEnabled_ = on; }

  int creationIndex() const { return creationIndex_; }

 private:
  friend class Scene;
  Scene* scene_;
  std::unique_ptr<Node> root_;
  Space space_;
  int sortingOrder_;
  bool inputEnabled_ = true;
  int creationIndex_ = 0;
};

}  // namespace kalvor::engine
