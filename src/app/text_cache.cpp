/*
 * Lays out text, draws it into white textures whose alpha is the glyph coverage, and keeps these
 * until they go unused. A request picks a whole pixel size, looks up the entry and, on a miss,
 * runs the layout and then the rasteriser, which takes glyph bitmaps from a second cache. Layout
 * sets the pixel size on the shared font and the glyph code relies on it, so the two must run in
 * that order with no other layout in between. Measuring uses the same layout at one fixed size and
 * makes no texture.
 */
#include "app/text_cache.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"

namespace kalvor::app {

namespace {

constexpr std::int64_t kEvictAfterFrames = 120;
constexpr int kMinPixels = 4;
constexpr int kMaxPixels = 400;
constexpr int kMaxTextureSide = 8192;
constexpr float kMeasurePixels = 64;
constexpr int kMargin = TextCache::kMargin;

TextStyle styleFor(const engine::TextContent& text, int pixels, float pixelsPerUnit) {
  TextStyle style;
  style.pixelSize = pixels;
  // Rounded to a whole number because the texture cache's key stores this width as an int.
  style.maxWidth = text.boxWidth > 0 ? std::round(text.boxWidth * pixelsPerUnit) : 0;
  style.align = text.align;
  return style;
}

}  // namespace

TextCache::TextCache(SDL_Renderer* renderer, FontLibrary& fonts)
    : renderer_(renderer), fonts_(fonts) {}

TextCache::~TextCache() {
  for (auto& [key, e] : entries_) {
    if (e.texture) SDL_DestroyTexture(e.texture);
  }
}

engine::Vec2 TextCache::measure(FontLibrary& fonts, const engine::TextContent& text) {
  if (!(text.fontSize > 0)) return {};
  // Laid out at a fixed size, then scaled: world texts have sizes below one unit.
  const float perUnit = kMeasurePixels / text.fontSize;
  // With a font size of 0.5, one unit is 128 pixels: a box of 10 units wraps at 1280, and a block
  // 640 pixels wide comes back as 5 units.
  const auto block =
      layoutText(fonts.font(text.bold ? FontStyle::Bold : FontStyle::Regular), text.text,
                 styleFor(text, static_cast<int>(kMeasurePixels), perUnit));
  return {block.width / perUnit, block.height / perUnit};
}

engine::Vec2 RaqmTextMeasurer::measure(const engine::TextContent& text) const {
  // Colour and alignment do not change the size.
  Key key{text.text, text.fontSize, text.boxWidth, text.bold};
  if (const auto it = sizes_.find(key); it != sizes_.end()) return it->second;
  // Texts that change every frame (counters) would fill it: start again.
  if (sizes_.size() >= kMaxRemembered) sizes_.clear();
  const engine::Vec2 size = TextCache::measure(fonts_, text);
  // Counts misses, so it shows how often shaping really ran.
  ++layouts_;
  sizes_.emplace(std::move(key), size);
  return size;
}

const TextCache::GlyphBitmap& TextCache::glyph(Font& font, FT_Face face, unsigned index) {
  const auto key = std::make_tuple(face, font.pixelSize(), index);
  if (const auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  // If loading or rendering fails, this empty bitmap is cached: the glyph draws nothing and is not
  // tried again until the glyph cache is cleared.
  GlyphBitmap bitmap;
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 &&
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
    const FT_Bitmap& b = face->glyph->bitmap;
    bitmap.width = static_cast<int>(b.width);
    bitmap.height = static_cast<int>(b.rows);
    bitmap.left = face->glyph->bitmap_left;
    bitmap.top = face->glyph->bitmap_top;
    // Copied out because FreeType reuses the face's glyph slot for the next glyph it loads.
    bitmap.alpha.resize(static_cast<std::size_t>(bitmap.width) * bitmap.height);
    for (int y = 0; y < bitmap.height; ++y) {
      // The pitch is the byte distance between rows and can be larger than the width.
      const unsigned char* row = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
      std::copy(row, row + bitmap.width, bitmap.alpha.begin() + y * bitmap.width);
    }
  }
  return glyphs_.emplace(key, std::move(bitmap)).first->second;
}

SDL_Texture* TextCache::rasterise(Font& font, const TextBlock& block, int w, int h) {
  // Transparent pixels start as white, not black, so linear filtering does not darken the glyph
  // edges.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, 0x00FFFFFFu);
  bool any = false;
  for (const TextLine& line : block.lines) {
    for (const PlacedGlyph& g : line.glyphs) {
      const GlyphBitmap& bm = glyph(font, g.face, g.glyphIndex);
      // One pixel of margin keeps a glyph's negative side bearing inside the texture.
      const int ox = static_cast<int>(std::lround(g.x)) + bm.left + kMargin;
      // bitmap_top counts upwards from the baseline while rows count downwards: a baseline at 50
      // and a top of 30 start at row 21, margin included.
      const int oy = static_cast<int>(std::lround(g.y)) - bm.top + kMargin;
      for (int y = 0; y < bm.height; ++y) {
        const int py = oy + y;
        if (py < 0 || py >= h) continue;
        for (int x = 0; x < bm.width; ++x) {
          const int px = ox + x;
          if (px < 0 || px >= w) continue;
          const std::uint32_t a = bm.alpha[static_cast<std::size_t>(y) * bm.width + x];
          if (a == 0) continue;
          std::uint32_t& p = pixels[static_cast<std::size_t>(py) * w + px];
          // Overlapping glyph edges (joined letters) keep the stronger coverage.
          p = 0x00FFFFFFu | (std::max(p >> 24, a) << 24);
          any = true;
        }
      }
    }
  }
  // Text made of nothing but spaces or inline sprites gets no texture; its entry still carries the
  // layout.
  if (!any) return nullptr;
  SDL_Texture* texture =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!texture) {
    engine::log::write(std::string("text texture failed: ") + SDL_GetError());
    return nullptr;
  }
  SDL_UpdateTexture(texture, nullptr, pixels.data(), w * 4);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  return texture;
}

const TextCache::Entry& TextCache::get(const engine::TextContent& text, float pixelsPerUnit) {
  // NaN and infinity are replaced by 0 below and so end up at kMinPixels.
  const float wanted = text.fontSize * pixelsPerUnit;
  const int pixels = std::clamp(static_cast<int>(std::lround(std::isfinite(wanted) ? wanted : 0)),
                                kMinPixels, kMaxPixels);
  // Past the size limit the texture is drawn enlarged.
  const float perUnit = text.fontSize > 0 ? static_cast<float>(pixels) / text.fontSize : 1.f;
  // The box is scaled by the clamped size, not the requested one, so lines break in proportion to
  // the glyphs. Font size 230 at 2 pixels per unit wants 460, gets 400, and perUnit becomes 1.74.
  const TextStyle style = styleFor(text, pixels, perUnit);
  Key key{text.text, pixels, static_cast<int>(style.maxWidth), static_cast<int>(text.align),
          text.bold};
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    Font& font = fonts_.font(text.bold ? FontStyle::Bold : FontStyle::Regular);
    Entry e;
    e.block = layoutText(font, text.text, style);
    ++layouts_;
    // A block 100.2 pixels wide gives 101 + 2 = 103. What lies beyond kMaxTextureSide is clipped
    // by rasterise().
    e.width =
        std::clamp(static_cast<int>(std::ceil(e.block.width)) + 2 * kMargin, 1, kMaxTextureSide);
    e.height =
        std::clamp(static_cast<int>(std::ceil(e.block.height)) + 2 * kMargin, 1, kMaxTextureSide);
    e.pixelsPerUnit = perUnit;
    e.texture = rasterise(font, e.block, e.width, e.height);
    it = entries_.emplace(std::move(key), std::move(e)).first;
  }
  it->second.lastUsed = frame_;
  // Map nodes stay in place when others are added, so the reference holds until endFrame() drops
  // this entry.
  return it->second;
}

// Finished textures hold their own pixels, so clearing the glyph bitmaps here costs just a new
// rendering for later misses.
void TextCache::endFrame() {
  ++frame_;
  std::erase_if(entries_, [&](auto& kv) {
    if (frame_ - kv.second.lastUsed <= kEvictAfterFrames) return false;
    if (kv.second.texture) SDL_DestroyTexture(kv.second.texture);
    return true;
  });
  // Glyph bitmaps are small; drop them all now and then rather than track use.
  if (glyphs_.size() > 20000) glyphs_.clear();
}

}  // namespace kalvor::app
