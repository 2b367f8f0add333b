#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "app/command_line.h"

namespace kalvor::app {

struct WindowOptions {
  bool headless = false;  // SDL's offscreen driver and the software renderer
  PixelSize size{540, 960};
  bool vsync = true;
};

// The SDL window and its renderer. Owns SDL's video subsystem while it lives.
class Window {
 public:
  // Null, with the reason in `error`, when SDL cannot give a window.
  static std::unique_ptr<Window> open(const WindowOptions& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* sdlWindow() const { return window_; }
  SDL_Renderer* renderer() const { return renderer_; }
  bool headless() const { return headless_; }
  std::string rendererName() const;

  // Renderer pixels, and window coordinates (what mouse events use); they
  // differ on high-density screens.
  PixelSize outputSize() const;
  PixelSize windowSize() const;

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool headless_ = false;
};

}  // namespace kalvor::app
