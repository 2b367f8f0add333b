#pragma once

#include <SDL.h>

#include <map>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "engine/scene/input.h"

namespace kalvor::app {

// Turns SDL mouse, touch and key events into the engine's pointer events and
// back key, in canvas units: a click and a touch behave alike. While a node
// has the keyboard focus, SDL's text input runs (the phone's keyboard shows):
// typed text, Backspace, Return / keypad Enter and Ctrl+V (the clipboard's
// text on one line) go to it.
class SdlInput {
 public:
  // The mouse is pointer 0; fingers get 1, 2, ... while they are down.
  static constexpr int kMousePointer = 0;

  // `window` is the window size in SDL coordinates, `output` the renderer's
  // pixels (they differ on high-density screens). True when the event was used.
  bool handle(const SDL_Event& event, engine::Input& input, PixelSize window, PixelSize output);

  // Once a frame, after the game stepped: starts SDL's text input when a node
  // took the focus (with the box's place for the input method), stops it when
  // none holds it. A keyboard the player closed (a phone's) drops the focus,
  // so it does not open again until the next tap on a box.
  void syncTextInput(engine::Input& input, PixelSize window, PixelSize output);

  // Pasted text for a one-line box: line breaks dropped.
  static std::string oneLine(std::string_view text);

 private:
  int fingerPointer(SDL_FingerID finger, bool create);
  void paste(engine::Input& input);
  std::map<SDL_FingerID, int> fingers_;
  engine::NodeRef textNode_;  // whose place the input method has
};

}  // namespace kalvor::app
