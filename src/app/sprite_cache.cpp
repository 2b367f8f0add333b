/*
 * Turns asset names and decoded pictures into SDL textures and keeps them between frames. A name
 * goes through path lookup, then a size step for SVG art, then decoding and upload; path and
 * texture are both remembered, failures included. Pictures skip the lookup and are keyed by
 * address. The two texture maps share a frame counter: a request stamps its entry, and the
 * end-of-frame call advances the counter and destroys what has gone stale, so callers ask again
 * each frame instead of keeping the pointer.
 */
#include "app/sprite_cache.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "engine/log.h"

namespace kalvor::app {

namespace {

constexpr std::int64_t kEvictAfterFrames = 600;
constexpr int kMaxTextureSide = 4096;

// Works on path components, so "a/../b" is refused although it would stay inside, while a name
// such as "a..b" passes.
bool isSafeRelative(const std::filesystem::path& p) {
  if (p.empty() || p.is_absolute() || p.has_root_name()) return false;
  for (const auto& part : p) {
    if (part == "..") return false;
  }
  return true;
}

// With the error_code overload, a path that cannot be examined counts as no file instead of
// throwing.
bool isFile(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

}  // namespace

SpriteCache::SpriteCache(SDL_Renderer* renderer, std::filesystem::path assetsDir)
    : renderer_(renderer), assetsDir_(std::move(assetsDir)) {}

// SDL frees a renderer's textures along with it, so the cache has to be destroyed before the
// renderer.
SpriteCache::~SpriteCache() {
  for (auto& [key, e] : sprites_) SDL_DestroyTexture(e.texture);
  for (auto& [key, e] : images_) SDL_DestroyTexture(e.texture);
}

int SpriteCache::bucketSize(float pixels) {
  // Written as a negation so that NaN ends here too.
  if (!(pixels > 1)) return 1;
  if (pixels >= kMaxTextureSide) return kMaxTextureSide;
  // 8 * 2^(k/4): 8, 10, 11, 13, 16, 19, 23, 27, 32, ...
  const double steps = std::ceil(4.0 * std::log2(pixels / 8.0) - 1e-9);
  // For 20 pixels, 4 * log2(2.5) = 5.29 goes up to step 6, and 8 * 2^1.5 = 22.6 gives 23. Sizes
  // between 1 and 8 stay at step 0 and give 8. The small subtractions stop rounding error from
  // lifting an exact step such as 16 to the next one.
  const int size = static_cast<int>(std::ceil(8.0 * std::exp2(std::max(0.0, steps) / 4.0) - 1e-6));
  return std::clamp(std::max(size, static_cast<int>(std::ceil(pixels))), 1, kMaxTextureSide);
}

std::filesystem::path SpriteCache::resolve(std::string_view asset) {
  if (const auto it = resolved_.find(asset); it != resolved_.end()) return it->second;
  const std::filesystem::path name{std::string(asset)};
  std::filesystem::path found;
  if (isSafeRelative(name)) {
    if (name.has_extension()) {
      for (const auto& c : {assetsDir_ / name, assetsDir_ / "sprites" / name}) {
        if (isFile(c)) {
          found = c;
          break;
        }
      }
    } else {
      // The extension is the outer loop, so an SVG in either folder wins over a PNG.
      for (const char* ext : {".svg", ".png"}) {
        for (const auto& dir : {assetsDir_ / "sprites", assetsDir_}) {
          auto c = dir / name;
          c += ext;
          if (found.empty() && isFile(c)) found = c;
        }
      }
    }
  }
  // A miss is stored too, as an empty path: a file added later is not noticed by this cache.
  resolved_.emplace(std::string(asset), found);
  return found;
}

SDL_Texture* SpriteCache::load(const std::filesystem::path& file, int w, int h) {
  SDL_Surface* surface = nullptr;
  if (file.extension() == ".svg") {
    SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
    if (rw) {
      surface = IMG_LoadSizedSVG_RW(rw, w, h);
      // The SVG loader leaves the stream open, whether or not it decoded.
      SDL_RWclose(rw);
    }
  } else {
    surface = IMG_Load(file.c_str());
  }
  if (!surface) {
    engine::log::write("sprite " + file.string() + " does not decode: " + IMG_GetError());
    return nullptr;
  }
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
  SDL_FreeSurface(surface);
  if (texture) {
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  }
  return texture;
}

SDL_Texture* SpriteCache::sprite(std::string_view asset, float widthPx, float heightPx) {
  const auto file = resolve(asset);
  if (file.empty()) {
    if (reportedMissing_.insert(std::string(asset)).second) {
      engine::log::write("sprite \"" + std::string(asset) + "\" has no art under " +
                         assetsDir_.string() + "; drawing a placeholder");
    }
    return nullptr;
  }
  const bool vector = file.extension() == ".svg";
  // Other formats use 0 x 0 in the key, so one texture serves them at whatever size they are
  // drawn.
  const int w = vector ? bucketSize(widthPx) : 0;
  const int h = vector ? bucketSize(heightPx) : 0;
  auto key = std::make_tuple(file.string(), w, h);
  auto it = sprites_.find(key);
  if (it == sprites_.end()) {
    Entry e;
    e.texture = load(file, w, h);
    if (!e.texture && reportedMissing_.insert(std::string(asset)).second) {
      engine::log::write("sprite \"" + std::string(asset) + "\" failed; drawing a placeholder");
    }
    // A null texture is stored as well; otherwise a broken file would be decoded again on each
    // draw.
    it = sprites_.emplace(std::move(key), e).first;
  }
  it->second.lastUsed = frame_;
  return it->second.texture;
}

SDL_Texture* SpriteCache::image(const std::shared_ptr<const engine::Image>& image) {
  // SDL_UpdateTexture reads width * height * 4 bytes, so a shorter buffer must not get that far.
  if (!image || image->width <= 0 || image->height <= 0 ||
      image->rgba.size() < static_cast<std::size_t>(image->width) * image->height * 4) {
    return nullptr;
  }
  auto it = images_.find(image.get());
  // The key is a bare address, which a new picture can reuse once the old one is freed. The weak
  // pointer tells them apart.
  if (it != images_.end() && it->second.source.lock() != image) {
    SDL_DestroyTexture(it->second.texture);
    images_.erase(it);
    it = images_.end();
  }
  if (it == images_.end()) {
    ImageEntry e;
    e.source = image;
    e.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                  image->width, image->height);
    if (e.texture) {
      SDL_UpdateTexture(e.texture, nullptr, image->rgba.data(), image->width * 4);
      SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
    } else {
      engine::log::write(std::string("image texture failed: ") + SDL_GetError());
    }
    it = images_.emplace(image.get(), e).first;
  }
  it->second.lastUsed = frame_;
  return it->second.texture;
}

// An entry stamped at frame 0 is still kept at frame 600 and goes at 601. A picture's texture also
// goes once nothing owns the picture any more.
void SpriteCache::endFrame() {
  ++frame_;
  std::erase_if(sprites_, [&](auto& kv) {
    if (frame_ - kv.second.lastUsed <= kEvictAfterFrames) return false;
    if (kv.second.texture) SDL_DestroyTexture(kv.second.texture);
    return true;
  });
  std::erase_if(images_, [&](auto& kv) {
    if (frame_ - kv.second.lastUsed <= kEvictAfterFrames && !kv.second.source.expired()) {
      return false;
    }
    if (kv.second.texture) SDL_DestroyTexture(kv.second.texture);
    return true;
  });
}

}  // namespace kalvor::app
