/*
 * Creates the layer's root node and binds it, so nodes added below inherit scene and layer.
 */
#include "engine/scene/layer.h"

namespace kalvor::engine {

Layer::Layer(Scene& scene, std::string name, Space space, int sortingOrder)
    : scene_(&scene),
      root_(std::make_unique<Node>(std::move(name))),
      space_(space),
      sortingOrder_(sortingOrder) {
  root_->bind(&scene, this);
}

}  // namespace kalvor::engine
