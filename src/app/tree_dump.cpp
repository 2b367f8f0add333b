#include "app/tree_dump.h"

#include <cstdio>
#include <sstream>

namespace kalvor::app {

namespace {

std::string number(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
  return buf;
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

void dumpNode(const engine::Node& node, std::ostream& out) {
  const engine::Rect r = node.worldRect();
  out << node.path() << "\tactive=" << (node.activeSelf() ? 1 : 0) << "\trect=" << number(r.x)
      << ',' << number(r.y) << ',' << number(r.width) << ',' << number(r.height);
  if (const auto* text = node.text()) out << "\ttext=" << quoted(text->text);
  out << '\n';
  const int n = node.childCount();
  for (int i = 0; i < n; ++i) {
    if (const engine::Node* child = node.child(i)) dumpNode(*child, out);
  }
}

}  // namespace

void dumpTree(const engine::Scene& scene, std::ostream& out) {
  for (const engine::Layer* layer : scene.layersInDrawOrder()) dumpNode(layer->root(), out);
}

std::string dumpTree(const engine::Scene& scene) {
  std::ostringstream out;
  dumpTree(scene, out);
  return out.str();
}

}  // namespace kalvor::app
