#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <memory>
#include <string>

namespace kalvor::app {

// One style of the game's font: the Persian face and a Latin fallback for the
// letters it lacks (the Arabic face has digits and punctuation, no Latin).
class Font {
 public:
  // Faces are owned; `fallback` may be null.
  Font(FT_Face primary, FT_Face fallback);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  FT_Face primary() const { return primary_; }
  FT_Face fallback() const { return fallback_; }
  // The face that draws `codePoint`: the primary one unless only the fallback has it.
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
  int pixelSize_ = 0;
};

}  // namespace kalvor::app
