#include "app/tree_dump.h"

#include <charconv>
#include <sstream>

namespace kalvor::app {

namespace {

// As printf's "%.1f" writes it, without its locale and format parsing: a dump
// a step writes thousands of these.
void appendNumber(std::string& out, float v) {
  char buf[64];
  const auto end =
      std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 1).ptr;
  out.append(buf, end);
}

void appendQuoted(std::string& out, const std::string& text) {
  out += '"';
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
  out += '"';
}

// The path grows on the way down (Node::path() per node would walk up each time).
void dumpNode(const engine::Node& node, std::string& path, std::string& out) {
  const std::size_t parentLength = path.size();
  if (!path.empty()) path += '/';
  path += node.name();
  const engine::Rect r = node.worldRect();
  out += path;
  out += node.activeSelf() ? "\tactive=1\trect=" : "\tactive=0\trect=";
  appendNumber(out, r.x);
  out += ',';
  appendNumber(out, r.y);
  out += ',';
  appendNumber(out, r.width);
  out += ',';
  appendNumber(out, r.height);
  if (const auto* text = node.text()) {
    out += "\ttext=";
    appendQuoted(out, text->text);
  }
  out += '\n';
  const int n = node.childCount();
  for (int i = 0; i < n; ++i) {
    if (const engine::Node* child = node.child(i)) dumpNode(*child, path, out);
  }
  path.resize(parentLength);
}

}  // namespace

void dumpTree(const engine::Scene& scene, std::ostream& out) { out << dumpTree(scene); }

std::string dumpTree(const engine::Scene& scene) {
  std::string out;
  std::string path;
  for (const engine::Layer* layer : scene.layersInDrawOrder()) dumpNode(layer->root(), path, out);
  return out;
}

}  // namespace kalvor::app
