#pragma once

#include <ostream>
#include <string>

#include "engine/scene/scene.h"

namespace kalvor::app {

// One line per node, layers in draw order, parents before children:
//   PATH <tab> active=0|1 <tab> rect=X,Y,W,H (layer space) [<tab> text="..."]
// "active" is the node's own flag; the text is its logical form, newlines as \n.
void dumpTree(const engine::Scene& scene, std::ostream& out);
std::string dumpTree(const engine::Scene& scene);

}  // namespace kalvor::app
