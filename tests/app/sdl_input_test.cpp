#include "app/sdl_input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/letterbox.h"
#include "app/window.h"
#include "engine/loop/loop.h"
#include "engine/scene/scene.h"

namespace kalvor::app {
namespace {

using engine::Vec2;

// A 540 x 960 window (half the canvas): window point (x, y) is canvas (2x, 1920 - 2y).
class SdlInputTest : public ::testing::Test {
 protected:
  SdlInputTest() : loop_(&scene_) {
    auto& button = scene_.addLayer("UI", engine::Space::Canvas, 0).root().createChild("Button");
    button.setPosition({540, 1520});  // window (270, 200)
    button.setSize({200, 100});
    button.setHitShape(engine::HitShape::rectangle());
    button.onTap([this](const engine::PointerEventData& e) {
      ++taps_;
      where_ = e.canvasPosition;
      pointer_ = e.pointerId;
    });
    loop_.addUpdate(owner_,
                    [this](const engine::Time&) { backs_ += scene_.input().backPressed(); });
    // A box that takes text, at window (270, 600).
    auto& box = scene_.findByName("Button")->parent()->createChild("Box");
    box.setPosition({540, 720});
    box.setSize({400, 100});
    box.setHitShape(engine::HitShape::rectangle());
    box.onText([this](const engine::TextEventData& e) {
      switch (e.kind) {
        case engine::TextEventKind::Type:
          texts_.push_back(e.text);
          break;
        case engine::TextEventKind::Backspace:
          texts_.push_back("<bs>");
          break;
        case engine::TextEventKind::Enter:
          texts_.push_back("<enter>");
          break;
      }
    });
    box_ = &box;
  }

  static SDL_Event text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
  }
  static SDL_Event keyDown(SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
  }

  bool feed(const SDL_Event& e) {
    const bool used = input_.handle(e, scene_.input(), window_, window_);
    loop_.step(engine::kFrame60);
    return used;
  }
  static SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
  }
  static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
  static SDL_Event key(SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYUP;
    e.key.keysym.sym = sym;
    return e;
  }

  engine::Scene scene_;
  engine::Loop loop_;
  engine::OwnerToken owner_;
  SdlInput input_;
  PixelSize window_{540, 960};
  engine::Node* box_ = nullptr;
  std::vector<std::string> texts_;
  int taps_ = 0;
  int backs_ = 0;
  int pointer_ = -1;
  engine::Vec2 where_;
};

TEST_F(SdlInputTest, ClickBecomesATapInCanvasUnits) {
  EXPECT_TRUE(feed(mouse(SDL_MOUSEBUTTONDOWN, 270, 200)));
  EXPECT_TRUE(feed(mouse(SDL_MOUSEBUTTONUP, 270, 200)));
  EXPECT_EQ(taps_, 1);
  EXPECT_EQ(pointer_, SdlInput::kMousePointer);
  EXPECT_FLOAT_EQ(where_.x, 540);
  EXPECT_FLOAT_EQ(where_.y, 1520);
}

TEST_F(SdlInputTest, TouchTapsLikeAClick) {
  feed(finger(SDL_FINGERDOWN, 77, 0.5f, 200.f / 960));
  feed(finger(SDL_FINGERUP, 77, 0.5f, 200.f / 960));
  EXPECT_EQ(taps_, 1);
  EXPECT_GE(pointer_, 1);
  EXPECT_NEAR(where_.y, 1520, 0.01f);
}

TEST_F(SdlInputTest, MouseEventsMadeFromTouchAreIgnored) {
  EXPECT_FALSE(feed(mouse(SDL_MOUSEBUTTONDOWN, 270, 200, SDL_TOUCH_MOUSEID)));
  EXPECT_FALSE(feed(mouse(SDL_MOUSEBUTTONUP, 270, 200, SDL_TOUCH_MOUSEID)));
  EXPECT_EQ(taps_, 0);
}

TEST_F(SdlInputTest, EscapeAndTheAndroidBackKeyAreBack) {
  EXPECT_TRUE(feed(key(SDLK_ESCAPE)));
  EXPECT_TRUE(feed(key(SDLK_AC_BACK)));
  EXPECT_FALSE(feed(key(SDLK_SPACE)));
  EXPECT_EQ(backs_, 2);
}

TEST_F(SdlInputTest, TextAndEditingKeysReachTheFocusedBoxOnly) {
  // Nothing has the focus: the keys are not used and nothing is typed.
  EXPECT_FALSE(feed(text("x")));
  EXPECT_FALSE(feed(keyDown(SDLK_BACKSPACE)));
  EXPECT_FALSE(feed(keyDown(SDLK_RETURN)));
  feed(mouse(SDL_MOUSEBUTTONDOWN, 270, 600));
  feed(mouse(SDL_MOUSEBUTTONUP, 270, 600));
  ASSERT_EQ(scene_.input().focused(), box_);
  EXPECT_TRUE(feed(text("سلام")));
  EXPECT_TRUE(feed(keyDown(SDLK_BACKSPACE)));
  EXPECT_TRUE(feed(keyDown(SDLK_BACKSPACE, KMOD_NONE, 1)));  // held: repeats
  EXPECT_TRUE(feed(keyDown(SDLK_RETURN)));
  EXPECT_FALSE(feed(keyDown(SDLK_RETURN, KMOD_NONE, 1)));  // one Enter per press
  EXPECT_TRUE(feed(keyDown(SDLK_KP_ENTER)));
  EXPECT_FALSE(feed(keyDown(SDLK_a)));  // letters come as text events
  EXPECT_EQ(texts_, (std::vector<std::string>{"سلام", "<bs>", "<bs>", "<enter>", "<enter>"}));
  EXPECT_EQ(backs_, 0);  // Backspace is never the back key
  // Escape is still the back key while the box has the focus.
  feed(key(SDLK_ESCAPE));
  EXPECT_EQ(backs_, 1);
}

TEST_F(SdlInputTest, BadBytesOfATextEventAreDropped) {
  scene_.input().setFocus(box_);
  SDL_Event e = text("");
  // A full buffer without its NUL, and bytes that are no UTF-8.
  std::memset(e.text.text, '\xff', sizeof e.text.text);
  std::memcpy(e.text.text + 4, "\xd8\xb3", 2);
  feed(e);
  EXPECT_EQ(texts_, (std::vector<std::string>{"س"}));
}

TEST_F(SdlInputTest, PastedTextLosesItsLineBreaks) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"abc", "abc"}, {"علی\nرضا", "علیرضا"}, {"a\r\nb\r", "ab"}, {"\n\n", ""}, {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(SdlInput::oneLine(c.in), c.out) << c.in;
}

// The real clipboard and text input of SDL's offscreen driver.
TEST_F(SdlInputTest, CtrlVPastesAndTheKeyboardFollowsTheFocus) {
  std::string error;
  auto window = Window::open({true, {540, 960}, false}, error);
  ASSERT_TRUE(window) << error;
  input_.syncTextInput(scene_.input(), window_, window_);
  EXPECT_FALSE(SDL_IsTextInputActive());

  scene_.input().setFocus(box_);
  input_.syncTextInput(scene_.input(), window_, window_);
  EXPECT_TRUE(SDL_IsTextInputActive());

  ASSERT_EQ(SDL_SetClipboardText("نام\nکاربر"), 0) << SDL_GetError();
  EXPECT_TRUE(feed(keyDown(SDLK_v, KMOD_LCTRL)));
  EXPECT_FALSE(feed(keyDown(SDLK_v, KMOD_LCTRL | KMOD_LALT)));
  EXPECT_EQ(texts_, (std::vector<std::string>{"نامکاربر"}));

  // The player closes the keyboard: the box lets the focus go, and a tap on
  // it opens the keyboard again.
  SDL_StopTextInput();
  input_.syncTextInput(scene_.input(), window_, window_);
  EXPECT_EQ(scene_.input().focused(), nullptr);
  EXPECT_FALSE(SDL_IsTextInputActive());
  feed(mouse(SDL_MOUSEBUTTONDOWN, 270, 600));
  feed(mouse(SDL_MOUSEBUTTONUP, 270, 600));
  input_.syncTextInput(scene_.input(), window_, window_);
  EXPECT_TRUE(SDL_IsTextInputActive());

  box_->setActive(false);
  input_.syncTextInput(scene_.input(), window_, window_);
  EXPECT_FALSE(SDL_IsTextInputActive());
  // No focus: Ctrl+V does nothing.
  EXPECT_FALSE(feed(keyDown(SDLK_v, KMOD_LCTRL)));
  EXPECT_EQ(texts_.size(), 1u);
}

TEST_F(SdlInputTest, LetterboxBarsMapOutsideTheCanvas) {
  // A wide window: the canvas is a centred column, so the left edge is left of x = 0.
  window_ = {1920, 960};
  feed(mouse(SDL_MOUSEBUTTONDOWN, 10, 200));
  feed(mouse(SDL_MOUSEBUTTONUP, 10, 200));
  EXPECT_EQ(taps_, 0);
  // The canvas point (540, 1520) is at window (960, 200) now.
  feed(mouse(SDL_MOUSEBUTTONDOWN, 960, 200));
  feed(mouse(SDL_MOUSEBUTTONUP, 960, 200));
  EXPECT_EQ(taps_, 1);
}

TEST_F(SdlInputTest, HighDensityLetterboxedClickHitsWhatIsDrawnThere) {
  // Twice as many pixels as window points, and wider than the canvas.
  window_ = {500, 300};
  const PixelSize output{1000, 600};
  const Vec2 drawn = Letterbox::fit(1000, 600).canvasToScreen().apply({540, 1520});
  const int x = static_cast<int>(drawn.x / 2);
  const int y = static_cast<int>(drawn.y / 2);
  for (const SDL_Event& e : {mouse(SDL_MOUSEBUTTONDOWN, x, y), mouse(SDL_MOUSEBUTTONUP, x, y)}) {
    input_.handle(e, scene_.input(), window_, output);
    loop_.step(engine::kFrame60);
  }
  ASSERT_EQ(taps_, 1);
  // One window point is 1 / 0.15625 canvas units here.
  EXPECT_NEAR(where_.x, 540, 7);
  EXPECT_NEAR(where_.y, 1520, 7);
  const float fx = static_cast<float>(x) / 500, fy = static_cast<float>(y) / 300;
  for (const SDL_Event& e : {finger(SDL_FINGERDOWN, 5, fx, fy), finger(SDL_FINGERUP, 5, fx, fy)}) {
    input_.handle(e, scene_.input(), window_, output);
    loop_.step(engine::kFrame60);
  }
  EXPECT_EQ(taps_, 2);
}

}  // namespace
}  // namespace kalvor::app
