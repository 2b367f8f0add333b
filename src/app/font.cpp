/*
 * Chooses among up to three FreeType faces by which one has the glyph, and keeps them all at one
 * pixel size. Line metrics come from the primary face alone, so a fallback glyph does not change
 * them.
 */
#include "app/font.h"

namespace kalvor::app {

Font::Font(FT_Face primary, FT_Face fallback, FT_Face symbols)
    : primary_(primary), fallback_(fallback), symbols_(symbols) {}

Font::~Font() {
  if (symbols_) FT_Done_Face(symbols_);
  if (fallback_) FT_Done_Face(fallback_);
  if (primary_) FT_Done_Face(primary_);
}

FT_Face Font::faceFor(char32_t codePoint) const {
  // Index 0 is FreeType's missing glyph.
  if (FT_Get_Char_Index(primary_, codePoint) != 0) return primary_;
  for (FT_Face face : {fallback_, symbols_})
    if (face && FT_Get_Char_Index(face, codePoint) != 0) return face;
  // No face has it: the primary draws its missing glyph.
  return primary_;
}

void Font::setPixelSize(int pixels) {
  if (pixels < 1) pixels = 1;
  if (pixels == pixelSize_) return;
  pixelSize_ = pixels;
  FT_Set_Pixel_Sizes(primary_, 0, static_cast<FT_UInt>(pixels));
  for (FT_Face face : {fallback_, symbols_})
    if (face) FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
}

// FreeType metrics are in 64ths of a pixel: 1216 gives 19.
float Font::ascender() const { return static_cast<float>(primary_->size->metrics.ascender) / 64.f; }

float Font::descender() const {
  return -static_cast<float>(primary_->size->metrics.descender) / 64.f;
}

float Font::lineHeight() const { return static_cast<float>(primary_->size->metrics.height) / 64.f; }

}  // namespace kalvor::app
