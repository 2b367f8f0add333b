#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/font.h"

namespace kalvor::app {

enum class FontStyle { Regular, Bold };

// FreeType and the game's two font styles (Noto Sans Arabic, bold for titles).
class FontLibrary {
 public:
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // Null, with `error` saying which file is missing and which package has it.
  static std::unique_ptr<FontLibrary> open(std::string& error);
  static std::unique_ptr<FontLibrary> open(const std::vector<std::filesystem::path>& dirs,
                                           std::string& error);

  // The folders searched, in order: $KALVOR_FONT_DIR first when set.
  static std::vector<std::filesystem::path> searchDirs();

  Font& font(FontStyle style) { return style == FontStyle::Bold ? *bold_ : *regular_; }

 private:
  FontLibrary() = default;
  FT_Library library_ = nullptr;
  std::unique_ptr<Font> regular_;
  std::unique_ptr<Font> bold_;
};

}  // namespace kalvor::app
