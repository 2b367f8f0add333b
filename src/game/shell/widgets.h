#pragma once

// The few building blocks every screen is made of: pictures, Persian labels,
// buttons and full-screen fills, in the palette of the art. Builders only make
// nodes; the screen that calls them wires the taps (Screen::onTap), so the
// handlers end with it.

#include <string>
#include <string_view>

#include "engine/scene/geometry.h"
#include "engine/scene/node.h"

namespace kalvor::ui {

// The art's palette.
inline constexpr engine::Color kInk{0x2A / 255.f, 0x1A / 255.f, 0x12 / 255.f, 1};
inline constexpr engine::Color kIvory{1, 0xF4 / 255.f, 0xDC / 255.f, 1};
inline constexpr engine::Color kGold{0xF2 / 255.f, 0xC1 / 255.f, 0x4E / 255.f, 1};
inline constexpr engine::Color kGoldLight{1, 0xE5 / 255.f, 0x8F / 255.f, 1};
inline constexpr engine::Color kLapisDark{0x10 / 255.f, 0x24 / 255.f, 0x5A / 255.f, 1};
inline constexpr engine::Color kTurquoiseLight{0x7F / 255.f, 0xE0 / 255.f, 0xD6 / 255.f, 1};
inline constexpr engine::Color kWhite = engine::Color::white();
// The dark background of popups and the tutorial: black, drawn at the alpha
// the popup manager fades it to.
inline constexpr engine::Color kDim{0, 0, 0, 1};

inline constexpr float kCanvasCentreX = 540;
inline constexpr float kCanvasCentreY = 960;

engine::Node& picture(engine::Node& parent, std::string name, std::string asset, engine::Vec2 size,
                      engine::Vec2 position = {});

struct LabelStyle {
  float fontSize = 56;
  engine::Color color = kInk;
  float boxWidth = 0;  // wrap width; 0 keeps one line
  bool bold = false;
  engine::TextAlign align = engine::TextAlign::Center;
};
// Labels show every digit of their text in Persian (the one place numbers the
// player reads are turned); callers keep passing ASCII numbers, as stored.
engine::Node& label(engine::Node& parent, std::string name, std::string_view text,
                    engine::Vec2 position, LabelStyle style = {});
void setLabelText(engine::Node& label, std::string_view text);
// What a player typed (a user name) is shown as typed, digits included.
void setTypedText(engine::Node& label, std::string_view text);
// The text a label shows; empty when the node is gone or shows no text.
std::string labelText(const engine::NodeRef& label);

// A title on a popup's ribbon (a "PopupTitlePlate" picture): one line between
// the ribbon's two stars. A title too long for them is set smaller, so it never
// runs over the stars.
engine::Node& ribbonTitle(engine::Node& plate, std::string name, std::string_view text,
                          engine::Vec2 position, LabelStyle style);

// A picture that takes taps (the screen wires the handler), with its label
// (a child named "Label") centred on it when the text is not empty.
engine::Node& button(engine::Node& parent, std::string name, std::string asset, engine::Vec2 size,
                     engine::Vec2 position, std::string_view text = {}, LabelStyle style = {});

// A solid rectangle covering the whole canvas, touch-swallowing when asked
// (the dark background under popups; a block layer).
engine::Node& screenFill(engine::Node& parent, std::string name, engine::Color color,
                         bool swallowsTouches);

}  // namespace kalvor::ui
