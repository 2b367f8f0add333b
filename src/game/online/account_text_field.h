#pragma once

// AccountTextField: the input plate of the account panels until the shared
// text box lands: a plate with its text (or grey hint), set by code only.

#include <functional>
#include <string>
#include <string_view>

#include "engine/loop/owner_token.h"
#include "engine/scene/geometry.h"
#include "engine/scene/node.h"

namespace kalvor {

class AccountTextField {
 public:
  AccountTextField(engine::Node& parent, std::string name, std::string_view hint, engine::Vec2 size,
                   engine::Vec2 position, const engine::OwnerToken& owner);
  engine::Node& node() const { return *node_.get(); }
  const std::string& text() const { return text_; }
  void setText(std::string text);
  std::function<void()> onSubmit;

 private:
  engine::NodeRef node_;
  engine::NodeRef label_;
  std::string hint_;
  std::string text_;
};

}  // namespace kalvor
