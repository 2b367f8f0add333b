#pragma once

#include <SDL.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "engine/image.h"

namespace kalvor::app {

// Draws a frame into an offscreen texture of `size` (whatever the window's
// size) and reads it back. `draw` gets the size it draws to.
std::optional<engine::Image> renderToImage(SDL_Renderer* renderer, PixelSize size,
                                           const std::function<void(PixelSize)>& draw,
                                           std::string& error);

// The pixels of the renderer's current target.
std::optional<engine::Image> readPixels(SDL_Renderer* renderer, PixelSize size, std::string& error);

}  // namespace kalvor::app
