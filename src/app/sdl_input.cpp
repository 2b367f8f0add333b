#include "app/sdl_input.h"

#include "app/letterbox.h"

namespace kalvor::app {

namespace {

engine::Vec2 toCanvas(float windowX, float windowY, PixelSize window, PixelSize output) {
  const float sx = window.width > 0 ? static_cast<float>(output.width) / window.width : 1.f;
  const float sy = window.height > 0 ? static_cast<float>(output.height) / window.height : 1.f;
  const auto box =
      Letterbox::fit(static_cast<float>(output.width), static_cast<float>(output.height));
  return box.screenToCanvas({windowX * sx, windowY * sy});
}

}  // namespace

int SdlInput::fingerPointer(SDL_FingerID finger, bool create) {
  if (const auto it = fingers_.find(finger); it != fingers_.end()) return it->second;
  if (!create) return -1;
  // The smallest id no finger holds.
  int id = 1;
  auto taken = [&](int candidate) {
    for (const auto& entry : fingers_) {
      if (entry.second == candidate) return true;
    }
    return false;
  };
  while (taken(id)) ++id;
  fingers_[finger] = id;
  return id;
}

bool SdlInput::handle(const SDL_Event& e, engine::Input& input, PixelSize window,
                      PixelSize output) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
      input.pointerDown(kMousePointer, toCanvas(static_cast<float>(e.button.x),
                                                static_cast<float>(e.button.y), window, output));
      return true;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
      input.pointerUp(kMousePointer, toCanvas(static_cast<float>(e.button.x),
                                              static_cast<float>(e.button.y), window, output));
      return true;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
      input.pointerMove(kMousePointer, toCanvas(static_cast<float>(e.motion.x),
                                                static_cast<float>(e.motion.y), window, output));
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions are 0..1 of the window.
      const auto p = toCanvas(e.tfinger.x * static_cast<float>(window.width),
                              e.tfinger.y * static_cast<float>(window.height), window, output);
      const int id = fingerPointer(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
      if (id < 0) return false;
      if (e.type == SDL_FINGERDOWN) {
        input.pointerDown(id, p);
      } else if (e.type == SDL_FINGERMOTION) {
        input.pointerMove(id, p);
      } else {
        input.pointerUp(id, p);
        fingers_.erase(e.tfinger.fingerId);
      }
      return true;
    }
    case SDL_KEYUP:
      // Escape on the desktop, the back key on a phone.
      if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
        input.pressBack();
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace kalvor::app
