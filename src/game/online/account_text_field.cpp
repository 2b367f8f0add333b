/*
 * Shows either the stored text or a hint on one label. setText() updates both the string and the
 * label, and the constructor ends with it so that the field starts on its hint.
 */
#include "game/online/account_text_field.h"

#include "game/shell/widgets.h"

namespace kalvor {

AccountTextField::AccountTextField(engine::Node& parent, std::string name, std::string_view hint,
                                   engine::Vec2 size, engine::Vec2 position,
                                   const engine::OwnerToken& owner)
    : hint_(hint) {
  (void)owner;
  engine::Node& plate = ui::button(parent, std::move(name), "UserNamePlate", size, position);
  node_ = &plate;
  label_ = &ui::label(plate, "Text", hint_, {0, 2}, {.fontSize = 52, .color = ui::kInk});
  setText({});
}

// The hint never enters text_, so text() stays empty while the half-transparent hint is on show.
void AccountTextField::setText(std::string text) {
  text_ = std::move(text);
  if (engine::Node* l = label_.get()) {
    ui::setLabelText(*l, text_.empty() ? hint_ : text_);
    l->setAlpha(text_.empty() ? 0.5f : 1.f);
  }
}

}  // namespace kalvor
