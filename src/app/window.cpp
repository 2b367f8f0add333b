/*
 * Opens the SDL window and renderer the game draws with, on screen or offscreen for headless runs.
 * open() sets the hints before SDL starts, since SDL picks its drivers from them, then makes the
 * window and after it the renderer. A failure returns null with SDL's reason, and the destructor
 * releases whatever was already made. Output size and window size are read from SDL at each call,
 * so they follow a resize.
 */
#include "app/window.h"

#include <SDL_image.h>

namespace kalvor::app {

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string& error) {
  if (options.headless) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // Keeps SDL from loading a GL stack to present a window nobody sees.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  } else {
    // An earlier headless window in this process must not choose for this one.
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
  }
  // Touch and mouse are one pointer for the game: no synthetic doubles.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("SDL video did not start: ") + SDL_GetError();
    return nullptr;
  }
  // From here the object owns the subsystem reference just taken, so the early returns below give
  // it back through the destructor.
  std::unique_ptr<Window> w(new Window());
  w->headless_ = options.headless;
  IMG_Init(IMG_INIT_PNG);

  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE;
  w->window_ = SDL_CreateWindow("کالور", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                options.size.width, options.size.height, flags);
  if (!w->window_) {
    error = std::string("SDL could not open a window: ") + SDL_GetError();
    return nullptr;
  }
  Uint32 rendererFlags = SDL_RENDERER_TARGETTEXTURE;
  if (options.headless) {
    rendererFlags |= SDL_RENDERER_SOFTWARE;
  } else {
    rendererFlags |= SDL_RENDERER_ACCELERATED;
    if (options.vsync) rendererFlags |= SDL_RENDERER_PRESENTVSYNC;
  }
  // The index -1 lets SDL take the first render driver that supports the flags.
  w->renderer_ = SDL_CreateRenderer(w->window_, -1, rendererFlags);
  if (!w->renderer_ && !options.headless) {
    // No GPU: the software renderer still draws the game.
    w->renderer_ =
        SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  }
  if (!w->renderer_) {
    error = std::string("SDL could not make a renderer: ") + SDL_GetError();
    return nullptr;
  }
  // This mode governs fills and lines. Without it the alpha of the draw colour would be ignored.
  SDL_SetRenderDrawBlendMode(w->renderer_, SDL_BLENDMODE_BLEND);
  return w;
}

Window::~Window() {
  // The renderer goes before the window it draws to. Either is null when open() stopped part way.
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  IMG_Quit();
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

std::string Window::rendererName() const {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) != 0) return "unknown";
  return info.name;
}

PixelSize Window::outputSize() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  return {w, h};
}

PixelSize Window::windowSize() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {w, h};
}

}  // namespace kalvor::app
