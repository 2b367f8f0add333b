#pragma once

// The look the map's offers share: a popup panel with a title plate, a line
// of text, and buttons in a row. Builders only make nodes; each offer wires
// its own taps.

#include <string>
#include <string_view>

#include "engine/scene/node.h"
#include "game/shell/widgets.h"

namespace kalvor::offer {

inline constexpr engine::Vec2 kPanelSize{900, 900};
inline constexpr engine::Vec2 kTitlePlateSize{620, 130};
// The ribbon and the close button sit on the panel's top edge, whatever its height.
inline constexpr float kBelowTop = 50;
inline constexpr engine::Vec2 kButtonSize{360, 140};
inline constexpr engine::Vec2 kCloseSize{110, 110};
inline constexpr float kCloseX = 390;

inline float TopEdgeY(const engine::Node& root) { return root.size().y / 2 - kBelowTop; }

inline void title(engine::Node& root, std::string_view text) {
  engine::Node& plate =
      ui::picture(root, "TitlePlate", "PopupTitlePlate", kTitlePlateSize, {0, TopEdgeY(root)});
  ui::ribbonTitle(plate, "Title", text, {0, 6},
                  {.fontSize = 60, .color = ui::kIvory, .bold = true});
}

inline engine::Node& line(engine::Node& root, std::string name, std::string_view text, float y) {
  return ui::label(root, std::move(name), text, {0, y},
                   {.fontSize = 50, .color = ui::kInk, .boxWidth = 740});
}

inline engine::Node& button(engine::Node& root, std::string name, std::string_view text,
                            engine::Vec2 position, bool confirm = true) {
  return ui::button(root, std::move(name), confirm ? "ButtonConfirm" : "ButtonCancel", kButtonSize,
                    position, text, {.fontSize = 52, .color = ui::kWhite, .bold = true});
}

inline engine::Node& close(engine::Node& root, std::string name) {
  return ui::button(root, std::move(name), "CloseButton", kCloseSize, {kCloseX, TopEdgeY(root)});
}

}  // namespace kalvor::offer
