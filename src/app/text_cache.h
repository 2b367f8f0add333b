#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "app/font_library.h"
#include "app/text_layout.h"
#include "engine/scene/node_content.h"
#include "engine/scene/text_measurer.h"

namespace kalvor::app {

// Laid-out, rasterised text: one white texture per (text, size, box width,
// alignment, weight), tinted when drawn. An entry lives until its text, size
// or width changes (then the old one is no longer asked for and is dropped).
class TextCache {
 public:
  struct Entry {
    TextBlock block;                 // in pixels of the texture
    SDL_Texture* texture = nullptr;  // null for text with no visible glyph
    int width = 0;
    int height = 0;
    float pixelsPerUnit = 1;  // texture pixels per unit of the node's font size
    std::int64_t lastUsed = 0;
  };

  // Texture pixels around the laid-out block.
  static constexpr int kMargin = 1;

  TextCache(SDL_Renderer* renderer, FontLibrary& fonts);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // `pixelsPerUnit`: output pixels per canvas unit where the text is drawn.
  const Entry& get(const engine::TextContent& text, float pixelsPerUnit);

  void endFrame();
  std::size_t size() const { return entries_.size(); }
  std::int64_t layouts() const { return layouts_; }

  // Sizes for the scene (layouts, hit areas), in the text's own units.
  static engine::Vec2 measure(FontLibrary& fonts, const engine::TextContent& text);

 private:
  using Key = std::tuple<std::string, int, int, int, bool>;
  struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    std::vector<std::uint8_t> alpha;
  };
  const GlyphBitmap& glyph(Font& font, FT_Face face, unsigned index);
  SDL_Texture* rasterise(Font& font, const TextBlock& block, int w, int h);

  SDL_Renderer* renderer_;
  FontLibrary& fonts_;
  std::map<Key, Entry> entries_;
  std::map<std::tuple<FT_Face, int, unsigned>, GlyphBitmap> glyphs_;
  std::int64_t frame_ = 0;
  std::int64_t layouts_ = 0;
};

// The shaping measurer the scene uses while the app runs. Layouts and hit
// tests ask for a text's size every frame and a shaping costs about a
// millisecond, so sizes are remembered (a bounded number of them).
class RaqmTextMeasurer final : public engine::TextMeasurer {
 public:
  static constexpr std::size_t kMaxRemembered = 2048;

  explicit RaqmTextMeasurer(FontLibrary& fonts) : fonts_(fonts) {}
  engine::Vec2 measure(const engine::TextContent& text) const override;

  std::int64_t layouts() const { return layouts_; }
  std::size_t remembered() const { return sizes_.size(); }

 private:
  using Key = std::tuple<std::string, float, float, bool>;
  FontLibrary& fonts_;
  mutable std::map<Key, engine::Vec2> sizes_;
  mutable std::int64_t layouts_ = 0;
};

}  // namespace kalvor::app
