#include "app/font.h"

namespace kalvor::app {

Font::Font(FT_Face primary, FT_Face fallback) : primary_(primary), fallback_(fallback) {}

Font::~Font() {
  if (fallback_) FT_Done_Face(fallback_);
  if (primary_) FT_Done_Face(primary_);
}

FT_Face Font::faceFor(char32_t codePoint) const {
  if (FT_Get_Char_Index(primary_, codePoint) != 0 || !fallback_) return primary_;
  if (FT_Get_Char_Index(fallback_, codePoint) != 0) return fallback_;
  return primary_;
}

void Font::setPixelSize(int pixels) {
  if (pixels < 1) pixels = 1;
  if (pixels == pixelSize_) return;
  pixelSize_ = pixels;
  FT_Set_Pixel_Sizes(primary_, 0, static_cast<FT_UInt>(pixels));
  if (fallback_) FT_Set_Pixel_Sizes(fallback_, 0, static_cast<FT_UInt>(pixels));
}

float Font::ascender() const { return static_cast<float>(primary_->size->metrics.ascender) / 64.f; }

float Font::descender() const {
  return -static_cast<float>(primary_->size->metrics.descender) / 64.f;
}

float Font::lineHeight() const { return static_cast<float>(primary_->size->metrics.height) / 64.f; }

}  // namespace kalvor::app
