// Scene: the screen layers (world and canvas), the camera, the text measurer
// and the pointer input of one running game. Headless: the front end draws
// layersInDrawOrder() and feeds input(); tests do the same by hand.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/camera.h"
#include "engine/scene/input.h"
#include "engine/scene/layer.h"
#include "engine/scene/node.h"
#include "engine/scene/text_measurer.h"

namespace kalvor::engine {

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // A new layer; its root node carries the layer's name. Names should be
  // unique (find by path starts with the layer name; the first one wins).
  Layer& addLayer(std::string name, Space space, int sortingOrder);
  Layer* layer(std::string_view name) const;
  // Destroys the layer's nodes; the layer itself goes at the end of the frame.
  void removeLayer(std::string_view name);
  // Bottom first: by sorting order, then creation order.
  std::vector<Layer*> layersInDrawOrder() const;

  Camera& camera() { return camera_; }
  const Camera& camera() const { return camera_; }
  Input& input() { return *input_; }

  // "Layer/A/B/C": the first segment names the layer. Inactive nodes included.
  Node* find(std::string_view path) const;
  // First node with the name (or tag) in draw order of the layers, depth-first
  // inside each; the layer roots themselves count.
  Node* findByName(std::string_view name) const;
  Node* findWithTag(std::string_view tag) const;
  std::vector<Node*> findAllWithTag(std::string_view tag) const;

  // The app's real measurer (not owned); null goes back to the estimate.
  void setTextMeasurer(const TextMeasurer* measurer);
  const TextMeasurer& textMeasurer() const;

  // The window's size in pixels, for code that scales by the screen (the
  // canvas itself is always kCanvasWidth x kCanvasHeight).
  Vec2 screenSize() const { return screenSize_; }
  void setScreenSize(Vec2 pixels) { screenSize_ = pixels; }

  // Canvas point to the layer space of a layer, and back.
  Vec2 canvasToSpace(Space space, Vec2 canvas) const;
  Vec2 spaceToCanvas(Space space, Vec2 point) const;

  // Every node in draw order (bottom first), skipping inactive subtrees. The
  // visitor must not add or remove nodes (collect them first).
  void forEachActiveNode(const std::function<void(Node&)>& visit) const;
  // Applies every enabled layout of the active nodes, parents first.
  void applyLayouts();
  // End of frame: frees the nodes destroyed during the frame and the removed
  // layers. The loop calls it last in every step.
  void endFrame();

 private:
  friend class Node;
  void bury(std::unique_ptr<Node> node) { graveyard_.push_back(std::move(node)); }

  std::vector<std::unique_ptr<Layer>> layers_;
  std::vector<std::unique_ptr<Node>> graveyard_;
  Camera camera_;
  std::unique_ptr<Input> input_;
  const TextMeasurer* measurer_ = nullptr;
  Vec2 screenSize_{kCanvasWidth, kCanvasHeight};
  int nextLayerIndex_ = 0;
};

}  // namespace kalvor::engine
