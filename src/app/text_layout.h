#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/font.h"
#include "engine/scene/node_content.h"

namespace kalvor::app {

using engine::TextAlign;

struct TextStyle {
  int pixelSize = 48;
  float maxWidth = 0;  // pixels; 0 keeps each paragraph on one line
  TextAlign align = TextAlign::Right;
  float lineSpacing = 1.f;   // times the font's line height
  float spriteScale = 1.1f;  // inline sprite side, times the pixel size
};

// A glyph in visual order: pen position of its origin on the baseline, in
// pixels from the block's top-left corner.
struct PlacedGlyph {
  FT_Face face = nullptr;
  unsigned glyphIndex = 0;
  float x = 0;
  float y = 0;
  std::uint32_t cluster = 0;  // byte offset in TextBlock::plainText
};

// An inline `<sprite name="X">`, as a square of `size` pixels at (x, y) (top-left).
struct PlacedSprite {
  std::string name;
  float x = 0;
  float y = 0;
  float size = 0;
  std::uint32_t cluster = 0;
};

struct TextLine {
  std::vector<PlacedGlyph> glyphs;
  std::vector<PlacedSprite> sprites;
  float width = 0;
  float baseline = 0;
  bool rightToLeft = true;
};

struct TextBlock {
  // The logical text as laid out: each sprite tag is one U+FFFC, "\n" a line break.
  std::string plainText;
  std::vector<TextLine> lines;
  float width = 0;
  float height = 0;
};

// Lays out logical-order UTF-8: bidirectional runs, Persian shaping
// (libraqm: FriBidi + HarfBuzz), line breaks at "\n", word wrap at
// `maxWidth`, alignment and inline sprite tags. Invalid UTF-8 shows as U+FFFD.
TextBlock layoutText(Font& font, std::string_view text, const TextStyle& style);

inline constexpr char32_t kSpritePlaceholder = U'\uFFFC';

}  // namespace kalvor::app
