/*
 * Starts FreeType and builds the regular and bold fonts from files looked up by name in a list of
 * folders. Opening succeeds only when both primary faces load; the other faces may stay null. The
 * library handle must outlive the fonts, whose faces belong to it.
 */
#include "app/font_library.h"

#include <cstdlib>
#include <system_error>

namespace kalvor::app {

namespace {

// Noto's mathematical face (in fonts-noto-core, with the Persian and Latin ones).
constexpr const char* kSymbolsFace = "NotoSansMath-Regular.ttf";

// The first folder that has the file wins. An empty path means none has it, and openFace() turns
// that into a null face.
std::filesystem::path findFile(const std::vector<std::filesystem::path>& dirs,
                               const std::string& name) {
  for (const auto& dir : dirs) {
    std::error_code ec;
    const auto candidate = dir / name;
    // The error_code overload does not throw, so a folder that cannot be examined counts as one
    // without the file.
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

FT_Face openFace(FT_Library library, const std::filesystem::path& file) {
  FT_Face face = nullptr;
  if (file.empty() || FT_New_Face(library, file.c_str(), 0, &face) != 0) return nullptr;
  return face;
}

}  // namespace

FontLibrary::~FontLibrary() {
  // Fonts release their faces in their destructors, so they go before FT_Done_FreeType. Left to
  // member destruction, they would run after it, on faces already freed with the library.
  regular_.reset();
  bold_.reset();
  if (library_) FT_Done_FreeType(library_);
}

std::vector<std::filesystem::path> FontLibrary::searchDirs() {
  std::vector<std::filesystem::path> dirs;
  // A variable set to an empty string counts as unset.
  if (const char* dir = std::getenv("KALVOR_FONT_DIR"); dir && *dir) dirs.emplace_back(dir);
  dirs.emplace_back("/usr/share/fonts/truetype/noto");
  dirs.emplace_back("/usr/share/fonts/noto");
  dirs.emplace_back("/usr/local/share/fonts");
  return dirs;
}

std::unique_ptr<FontLibrary> FontLibrary::open(std::string& error) {
  return open(searchDirs(), error);
}

std::unique_ptr<FontLibrary> FontLibrary::open(const std::vector<std::filesystem::path>& dirs,
                                               std::string& error) {
  // Held by the pointer from the start, so each early return below also releases what was opened
  // so far.
  std::unique_ptr<FontLibrary> lib(new FontLibrary());
  if (FT_Init_FreeType(&lib->library_) != 0) {
    error = "FreeType could not start";
    return nullptr;
  }
  std::string searched;
  for (const auto& d : dirs) searched += (searched.empty() ? "" : ", ") + d.string();

  auto load = [&](const std::string& arabic, const std::string& latin) -> std::unique_ptr<Font> {
    const auto arabicFile = findFile(dirs, arabic);
    FT_Face primary = openFace(lib->library_, arabicFile);
    if (!primary) {
      error = "font " + arabic + " not found or unreadable (searched " + searched +
              "); install the Debian package fonts-noto-core";
      return nullptr;
    }
    // Without the Latin face, Latin letters show as empty boxes; without the
    // symbols face, signs like "∞" do; neither is fatal. The symbols face has
    // one weight and serves both styles.
    FT_Face fallback = openFace(lib->library_, findFile(dirs, latin));
    // Opened once per style, not shared, because each Font frees its own faces and sets their
    // pixel size.
    FT_Face symbols = openFace(lib->library_, findFile(dirs, kSymbolsFace));
    return std::make_unique<Font>(primary, fallback, symbols);
  };
  lib->regular_ = load("NotoSansArabic-Regular.ttf", "NotoSans-Regular.ttf");
  if (!lib->regular_) return nullptr;
  lib->bold_ = load("NotoSansArabic-Bold.ttf", "NotoSans-Bold.ttf");
  if (!lib->bold_) return nullptr;
  return lib;
}

}  // namespace kalvor::app
