/*
 * Captures rendered frames as RGBA images in memory. renderToImage creates a temporary target
 * texture, points the renderer at it, runs the caller's draw callback and reads the result through
 * readPixels, then puts the earlier target back. Either function reports failure as nullopt, with
 * SDL's message in `error`.
 */
#include "app/screenshot.h"

namespace kalvor::app {

std::optional<engine::Image> readPixels(SDL_Renderer* renderer, PixelSize size,
                                        std::string& error) {
  engine::Image image;
  image.width = size.width;
  image.height = size.height;
  // Widened before multiplying, so a large frame does not overflow int.
  image.rgba.resize(static_cast<std::size_t>(size.width) * size.height * 4);
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(),
                           size.width * 4) != 0) {
    error = std::string("reading the frame failed: ") + SDL_GetError();
    return std::nullopt;
  }
  return image;
}

std::optional<engine::Image> renderToImage(SDL_Renderer* renderer, PixelSize size,
                                           const std::function<void(PixelSize)>& draw,
                                           std::string& error) {
  SDL_Texture* target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32,
                                          SDL_TEXTUREACCESS_TARGET, size.width, size.height);
  if (!target) {
    error = std::string("no offscreen target of that size: ") + SDL_GetError();
    return std::nullopt;
  }
  SDL_Texture* previous = SDL_GetRenderTarget(renderer);
  std::optional<engine::Image> image;
  if (SDL_SetRenderTarget(renderer, target) == 0) {
    draw(size);
    // Must come while the offscreen texture is still the target, since readPixels reads whichever
    // target is current.
    image = readPixels(renderer, size, error);
  } else {
    error = std::string("cannot draw offscreen: ") + SDL_GetError();
  }
  // Runs whether or not drawing worked, and before the texture it replaces is destroyed.
  SDL_SetRenderTarget(renderer, previous);
  SDL_DestroyTexture(target);
  return image;
}

}  // namespace kalvor::app
