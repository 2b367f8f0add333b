/*
 * Feeds SDL events to the engine's input and keeps SDL's text input in step with the keyboard
 * focus. handle takes one event at a time, converts its position from window to canvas units and
 * passes it on as a pointer, text or key action. syncTextInput compares the focused node with the
 * one it last set up, and starts, moves or stops text input to match. Fingers hold their pointer
 * ids in a map from touch down to touch up.
 */
#include "app/sdl_input.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/letterbox.h"

namespace kalvor::app {

namespace {

// Goes from window units to output pixels, then through the letterbox to the canvas. With a window
// 800 wide and an output of 1600, x = 100 becomes pixel 200 first. A window side of 0 uses a
// factor of 1 instead of dividing by zero.
engine::Vec2 toCanvas(float windowX, float windowY, PixelSize window, PixelSize output) {
  const float sx = window.width > 0 ? static_cast<float>(output.width) / window.width : 1.f;
  const float sy = window.height > 0 ? static_cast<float>(output.height) / window.height : 1.f;
  const auto box =
      Letterbox::fit(static_cast<float>(output.width), static_cast<float>(output.height));
  return box.screenToCanvas({windowX * sx, windowY * sy});
}

// The paste key itself, or V with Ctrl or the GUI key (Command on a Mac). Alt or Shift held as
// well makes it another shortcut.
bool isPaste(const SDL_Keysym& key) {
  return key.sym == SDLK_PASTE || (key.sym == SDLK_v && (key.mod & (KMOD_CTRL | KMOD_GUI)) != 0 &&
                                   (key.mod & (KMOD_ALT | KMOD_SHIFT)) == 0);
}

}  // namespace

// Breaks vanish without a space in their place: "a\r\nb" becomes "ab". Neither byte occurs inside
// a multi-byte UTF-8 character, so the rest stays valid.
std::string SdlInput::oneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (c != '\n' && c != '\r') out.push_back(c);
  return out;
}

void SdlInput::paste(engine::Input& input) {
  char* text = SDL_GetClipboardText();  // never null; "" when empty or failed
  if (!text) return;
  input.typeText(oneLine(text));
  // SDL allocated the string, so SDL must free it; oneLine has made its own copy by then.
  SDL_free(text);
}

void SdlInput::syncTextInput(engine::Input& input, PixelSize window, PixelSize output) {
  engine::Node* focused = input.focused();
  const bool active = SDL_IsTextInputActive() == SDL_TRUE;
  // textNode_ is set only once text input runs for that node, so finding it inactive here means
  // that something else stopped it. A node that has just taken the focus is not textNode_ yet and
  // keeps it.
  if (focused && focused == textNode_.get() && !active) {
    input.setFocus(nullptr);
    focused = nullptr;
  }
  if (!focused) {
    if (active) SDL_StopTextInput();
    textNode_ = {};
    return;
  }
  // Runs only when the focus reaches another node. Going straight from one box to the next moves
  // the rectangle and leaves text input running.
  if (focused != textNode_.get()) {
    // The input method draws its candidates next to the box; a phone keeps
    // the box in view above its keyboard.
    const engine::Rect r = focused->canvasRect();
    // The inverse of the factors in toCanvas: SDL wants the rectangle in window units, not output
    // pixels.
    const float sx = output.width > 0 ? static_cast<float>(window.width) / output.width : 1.f;
    const float sy = output.height > 0 ? static_cast<float>(window.height) / output.height : 1.f;
    const auto toScreen =
        Letterbox::fit(static_cast<float>(output.width), static_cast<float>(output.height))
            .canvasToScreen();
    const engine::Vec2 a = toScreen.apply(r.min());
    const engine::Vec2 b = toScreen.apply(r.max());
    SDL_Rect rect;
    // min and abs give the left, top and size whichever way round the two corners land on the
    // screen.
    rect.x = static_cast<int>(std::floor(std::min(a.x, b.x) * sx));
    rect.y = static_cast<int>(std::floor(std::min(a.y, b.y) * sy));
    rect.w = static_cast<int>(std::ceil(std::abs(b.x - a.x) * sx));
    rect.h = static_cast<int>(std::ceil(std::abs(b.y - a.y) * sy));
    SDL_SetTextInputRect(&rect);
    if (!active) SDL_StartTextInput();
    textNode_ = focused;
  }
}

// Ids are reused: with fingers 1 and 2 down, lifting the first gives 1 to the next touch. Only a
// touch down may create an id; a move or lift of an unknown finger gets -1 and is ignored by
// handle.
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
      // SDL can also report a touch as a mouse event. Skipping those keeps one tap from arriving
      // twice, as the mouse and as a finger.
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
        // Erased only after the pointer went up, which frees the id for another finger.
        fingers_.erase(e.tfinger.fingerId);
      }
      return true;
    }
    case SDL_TEXTINPUT: {
      if (!input.focused()) return false;
      // A fixed buffer, NUL-terminated by SDL; never read past it.
      input.typeText({e.text.text, strnlen(e.text.text, sizeof e.text.text)});
      return true;
    }
    case SDL_KEYDOWN: {
      // Keys for the box only while one has the focus: Backspace is never
      // the back key.
      if (!input.focused()) return false;
      const SDL_Keycode sym = e.key.keysym.sym;
      if (sym == SDLK_BACKSPACE) {
        input.pressBackspace();  // held down it repeats, as in any text field
        return true;
      }
      // Repeats are left out, so holding Return submits once.
      if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && !e.key.repeat) {
        input.pressEnter();
        return true;
      }
      if (isPaste(e.key.keysym) && !e.key.repeat) {
        paste(input);
        return true;
      }
      return false;
    }
    case SDL_KEYUP:
      // Escape on the desktop, the back key on a phone.
      if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
        // Acts on release, which does not repeat, so a key held down goes back only once.
        input.pressBack();
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace kalvor::app
