// What a node draws: nothing, a sprite, a text, a decoded image or a fill. The
// renderer reads these; the scene only needs their sizes.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "engine/image.h"
#include "engine/scene/geometry.h"

namespace kalvor::engine {

// An art asset by name (a file under assets/, without folder or extension
// rules: the front end resolves it), drawn to fill `size`.
struct SpriteContent {
  std::string asset;
  Vec2 size;
};

// Horizontal alignment inside the text box. Persian text reads from the right,
// so Right is the natural start of a line.
enum class TextAlign { Left, Center, Right };

// Text in logical order (UTF-8); only the renderer shapes and reorders it.
struct TextContent {
  std::string text;
  float fontSize = 48;  // canvas units (world units on world layers)
  Color color = Color::black();
  TextAlign align = TextAlign::Center;
  float boxWidth = 0;  // wrap width; 0 keeps the text on one line
  bool bold = false;
};

// A decoded picture (a server image, a screenshot), drawn to fill `size`.
struct ImageContent {
  std::shared_ptr<const Image> image;
  Vec2 size;
};

// A rectangle of one colour (the node's tint): dimmers, highlights, faders.
struct FillContent {
  Vec2 size;
};

using NodeContent =
    std::variant<std::monostate, SpriteContent, TextContent, ImageContent, FillContent>;

}  // namespace kalvor::engine
