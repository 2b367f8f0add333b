#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "engine/image.h"

namespace kalvor::app {

// Textures of the art: SVG sprites rasterised at (about) the size they are
// drawn and kept by file and size; PNG files and decoded images at their own
// size. Textures unused for a while are dropped.
class SpriteCache {
 public:
  SpriteCache(SDL_Renderer* renderer, std::filesystem::path assetsDir);
  ~SpriteCache();
  SpriteCache(const SpriteCache&) = delete;
  SpriteCache& operator=(const SpriteCache&) = delete;

  // The texture of `asset` for a drawing of widthPx x heightPx pixels, or null
  // when there is no such art (logged once per name; the caller draws a placeholder).
  SDL_Texture* sprite(std::string_view asset, float widthPx, float heightPx);
  // The texture of a decoded picture; null for an empty one.
  SDL_Texture* image(const std::shared_ptr<const engine::Image>& image);

  // The file that draws `asset`: "Coin" is sprites/Coin.svg (or .png); a name
  // with a folder or extension is taken under the assets folder. Empty when
  // missing or when the name would leave the assets folder.
  std::filesystem::path resolve(std::string_view asset);

  // Sizes are rounded up to steps of about 19 %, so an animated scale does not
  // rasterise the SVG every frame.
  static int bucketSize(float pixels);

  void endFrame();
  std::size_t textureCount() const { return sprites_.size() + images_.size(); }

 private:
  struct Entry {
    SDL_Texture* texture = nullptr;
    std::int64_t lastUsed = 0;
  };
  struct ImageEntry {
    std::weak_ptr<const engine::Image> source;
    SDL_Texture* texture = nullptr;
    std::int64_t lastUsed = 0;
  };
  SDL_Texture* load(const std::filesystem::path& file, int w, int h);

  SDL_Renderer* renderer_;
  std::filesystem::path assetsDir_;
  std::map<std::string, std::filesystem::path, std::less<>> resolved_;
  std::map<std::tuple<std::string, int, int>, Entry> sprites_;
  std::map<const engine::Image*, ImageEntry> images_;
  std::set<std::string, std::less<>> reportedMissing_;
  std::int64_t frame_ = 0;
};

}  // namespace kalvor::app
