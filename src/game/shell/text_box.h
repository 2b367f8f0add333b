#pragma once

// TextBox: a one-line text entry on a plate. A tap gives it the keyboard's
// focus; typed letters are appended in logical order (the renderer shapes and
// orders them), backspace takes the last letter off, Enter runs onSubmit.
// While empty it shows its grey hint. Built by a screen under its own node;
// the handlers end with the owner that built it. The plate is named `name`,
// its label "Text" (the hint, grey, while empty), the bar "Caret" is shown
// while the box has the focus.

#include <functional>
#include <string>
#include <string_view>

#include "engine/loop/owner_token.h"
#include "engine/scene/geometry.h"
#include "engine/scene/node.h"

namespace kalvor::ui {

class TextBox {
 public:
  TextBox(engine::Node& parent, std::string name, std::string_view hint, engine::Vec2 size,
          engine::Vec2 position, const engine::OwnerToken& owner);
  ~TextBox();
  TextBox(const TextBox&) = delete;
  TextBox& operator=(const TextBox&) = delete;

  engine::Node& node() const;
  // What the player typed, UTF-8, logical order.
  const std::string& text() const { return text_; }
  void setText(std::string text);
  void clear() { setText({}); }
  // Letters beyond this are refused (0: no limit).
  void setMaxLetters(int letters) { maxLetters_ = letters; }
  // Whether typed letters come here now; focus() takes the keyboard without
  // a tap (the first box of a popup).
  bool focused() const;
  void focus();

  std::function<void()> onSubmit;

 private:
  // Appends the letters that fit: malformed bytes and control characters
  // (line breaks among them: one line) are dropped.
  void type(std::string_view typed);
  void refresh();

  engine::NodeRef node_;
  engine::NodeRef label_;
  std::string hint_;
  std::string text_;
  int maxLetters_ = 0;
};

}  // namespace kalvor::ui
