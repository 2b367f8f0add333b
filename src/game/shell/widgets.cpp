/*
 * Creates scene nodes as children of a given parent, fills them with a sprite, text or colour, and
 * returns references for the caller to wire up. Buttons are built from pictures and labels, and
 * ribbon titles from labels, so a change to those two reaches the others as well.
 */
#include "game/shell/widgets.h"

#include "engine/persian_digits.h"
#include "engine/scene/space.h"

namespace kalvor::ui {

engine::Node& picture(engine::Node& parent, std::string name, std::string asset, engine::Vec2 size,
                      engine::Vec2 position) {
  engine::Node& n = parent.createChild(std::move(name));
  n.setSprite(std::move(asset), size);
  n.setPosition(position);
  return n;
}

engine::Node& label(engine::Node& parent, std::string name, std::string_view text,
                    engine::Vec2 position, LabelStyle style) {
  engine::Node& n = parent.createChild(std::move(name));
  engine::TextContent t;
  t.text = engine::toPersianDigits(text);
  t.fontSize = style.fontSize;
  t.color = style.color;
  t.boxWidth = style.boxWidth;
  t.bold = style.bold;
  t.align = style.align;
  n.setText(std::move(t));
  n.setPosition(position);
  return n;
}

namespace {
// PopupTitlePlate.svg is 620 wide with its stars' inner edges at 106 and 514;
// the title keeps a little air from them.
constexpr float kRibbonTextShare = 380.f / 620.f;
}  // namespace

engine::Node& ribbonTitle(engine::Node& plate, std::string name, std::string_view text,
                          engine::Vec2 position, LabelStyle style) {
  // Wrapping is switched off whatever the caller asked, so the width measured below is that of one
  // line.
  style.boxWidth = 0;
  engine::Node& n = label(plate, std::move(name), text, position, style);
  const float room = plate.size().x * kRibbonTextShare;
  const float width = n.size().x;
  // Shrinks in proportion and never enlarges. On a 620 wide plate the room is 380: a title 500
  // wide at size 50 drops to 50 * 380 / 500 = 38.
  if (auto* t = n.text(); t && width > room) t->fontSize *= room / width;
  return n;
}

void setLabelText(engine::Node& label, std::string_view text) {
  if (auto* t = label.text()) t->text = engine::toPersianDigits(text);
}

void setTypedText(engine::Node& label, std::string_view text) {
  if (auto* t = label.text()) t->text = std::string(text);
}

// Returns the text as the node holds it, so digits set through label or setLabelText come back in
// Persian, not ASCII.
std::string labelText(const engine::NodeRef& label) {
  const engine::Node* n = label.get();
  return n && n->text() ? n->text()->text : std::string();
}

engine::Node& button(engine::Node& parent, std::string name, std::string asset, engine::Vec2 size,
                     engine::Vec2 position, std::string_view text, LabelStyle style) {
  engine::Node& n = picture(parent, std::move(name), std::move(asset), size, position);
  n.setHitShape(engine::HitShape::rectangle());
  if (!text.empty()) {
    // A width of 0 would keep one line, so here it is replaced by 90% of the button: 180 for a
    // button 200 wide. A width set by the caller stays.
    if (style.boxWidth == 0) style.boxWidth = size.x * 0.9f;
    label(n, "Label", text, {0, 4}, style);
  }
  return n;
}

engine::Node& screenFill(engine::Node& parent, std::string name, engine::Color color,
                         bool swallowsTouches) {
  engine::Node& n = parent.createChild(std::move(name));
  n.setFill({engine::kCanvasWidth, engine::kCanvasHeight}, color);
  n.setPosition({kCanvasCentreX, kCanvasCentreY});
  if (swallowsTouches) n.setHitShape(engine::HitShape::rectangle());
  return n;
}

}  // namespace kalvor::ui
