#pragma once

#include <SDL.h>

#include <map>

#include "app/command_line.h"
#include "engine/scene/input.h"

namespace kalvor::app {

// Turns SDL mouse, touch and key events into the engine's pointer events and
// back key, in canvas units: a click and a touch behave alike.
class SdlInput {
 public:
  // The mouse is pointer 0; fingers get 1, 2, ... while they are down.
  static constexpr int kMousePointer = 0;

  // `window` is the window size in SDL coordinates, `output` the renderer's
  // pixels (they differ on high-density screens). True when the event was used.
  bool handle(const SDL_Event& event, engine::Input& input, PixelSize window, PixelSize output);

 private:
  int fingerPointer(SDL_FingerID finger, bool create);
  std::map<SDL_FingerID, int> fingers_;
};

}  // namespace kalvor::app
