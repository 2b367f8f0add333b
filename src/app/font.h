#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kalvor::app {

// One style of the game's font: the Persian face and fallbacks for what it
// lacks (the Arabic face has digits and punctuation, no Latin; neither has
// signs such as the normal dice's "∞", which the symbols face draws).
class Font {
 public:
  // Faces are owned; `fallback` and `symbols` may be null.
  Font(FT_Face primary, FT_Face fallback, FT_Face symbols = nullptr);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  FT_Face primary() const { return primary_; }
  FT_Face fallback() const { return fallback_; }
  FT_Face symbols() const { return symbols_; }
  // The face that draws `codePoint`: the primary one unless only a fallback
  // has it (the Latin one first).
  FT_Face faceFor(char32_t codePoint) const;

  // Sets both faces to `pixels`; metrics below are for the size last set.
  void setPixelSize(int pixels);
  int pixelSize() const { return pixelSize_; }
  float ascender() const;   // pixels above the baseline
  float descender() const;  // pixels below the baseline (positive)
  float lineHeight() const;

 private:
  FT_Face primary_;
  FT_Face fallback_;
  FT_Face symbols_;
  int pixelSize_ = 0;
};

}  // namespace kalvor::app
