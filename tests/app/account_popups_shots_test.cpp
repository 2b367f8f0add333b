// The account popups drawn by the real renderer, offscreen: every panel
// shows its frame over the dark background (or over the loading overlay a
// request left up). With KALVOR_SHOT_DIR set, one PNG per panel is written
// there to look at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/font_library.h"
#include "app/scene_renderer.h"
#include "app/screenshot.h"
#include "app/window.h"
#include "game/core/tags_and_prefs.h"
#include "game/online/enter_name_popup.h"
#include "game/online/enter_referral_popup.h"
#include "game/online/first_entry_popup.h"
#include "game/online/profile_popup.h"
#include "game/shell/loading_and_error_popups.h"
#include "game/shell/popup_manager.h"
#include "game/testing/game_driver.h"

namespace kalvor::app {
namespace {

// Used three ways: the window's size, the size each picture is rendered at, and the base for the
// sampled area in shoot, which is centred on (270, 480).
constexpr PixelSize kShot{540, 960};

class AccountPopupsShotsTest : public ::testing::Test {
 protected:
  // The renderer is built from the window's renderer and the font library, so both must be open
  // before it. A failed ASSERT here ends SetUp, and gtest then skips the test body, so no test
  // runs with a null member.
  void SetUp() override {
    std::string error;
    fonts_ = FontLibrary::open(error);
    ASSERT_NE(fonts_, nullptr) << error;
    window_ = Window::open({true, kShot, false}, error);
    ASSERT_NE(window_, nullptr) << error;
    renderer_ =
        std::make_unique<SceneRenderer>(window_->renderer(), *fonts_, KALVOR_SOURCE_DIR "/assets");
    // The prefs are written before GameDriver is built on the same services, so the game finds the
    // intro played and a stored profile from its start.
    services_.prefs.setInt(TagsAndPrefs::IntroPlayed, 1);
    services_.prefs.setString(TagsAndPrefs::profileData,
                              R"({"response":{"user_id":4321,"username":"u4321","ref_code":"K"}})");
    GameOptions options = GameDriver::quickOptions();
    options.offline = true;
    driver_ = std::make_unique<GameDriver>(services_, options);
    ASSERT_TRUE(driver_->reachMainMenu());
  }

  ShellContext context() {
    return {driver_->scene(), driver_->game().loop(), driver_->game().services()};
  }
  PopupManager& popups() { return driver_->game().popupManager(); }

  // Shows, lets the pop-in end, draws; the panel's face (ivory and sand)
  // must be where the panel is.
  void shoot(const std::string& name, const std::function<void()>& show) {
    show();
    // One game second passes between showing and drawing; without it the picture would catch the
    // panel partway through its pop-in.
    driver_->tick(1.0);
    std::string error;
    auto image = renderToImage(
        window_->renderer(), kShot, [&](PixelSize s) { renderer_->draw(driver_->scene(), s); },
        error);
    // Called before the image is asserted, so the frame is ended even when rendering failed.
    renderer_->endFrame();
    ASSERT_TRUE(image) << error;
    // The middle of the screen is mostly the panel's light face.
    int light = 0, total = 0;
    // Samples every fourth pixel of a 300 by 160 area: 40 rows of 75 make a total of 3000.
    for (int y = kShot.height / 2 - 80; y < kShot.height / 2 + 80; y += 4)
      for (int x = kShot.width / 2 - 150; x < kShot.width / 2 + 150; x += 4, ++total) {
        const auto* p = &image->rgba[(static_cast<std::size_t>(y) * image->width + x) * 4];
        // The three channels must sum to more than 570, an average above 190 each.
        if (p[0] + p[1] + p[2] > 3 * 190) ++light;
      }
    // More than a quarter of the samples must be light, at least 751 of 3000, which leaves room
    // for text, buttons and pictures on the face.
    EXPECT_GT(light * 4, total) << name << " shows no panel face";
    if (const char* dir = std::getenv("KALVOR_SHOT_DIR")) {
      EXPECT_TRUE(engine::savePng(*image, std::filesystem::path(dir) / (name + ".png")));
    }
  }

  TestServices services_;
  // Members are destroyed in reverse order: the driver goes first, then the renderer, and after it
  // the window and fonts it was built from.
  std::unique_ptr<FontLibrary> fonts_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<SceneRenderer> renderer_;
  std::unique_ptr<GameDriver> driver_;
};

TEST_F(AccountPopupsShotsTest, EveryFirstEntryPanel) {
  FirstEntryPopup popup(context(), popups(), {});
  using P = FirstEntryPopup::Panel;
  const std::pair<P, const char*> panels[] = {
      {P::NewGame, "first-entry-new-game"},
      {P::Recovery, "first-entry-recovery"},
      {P::EmailNotFound, "first-entry-email-not-found"},
      {P::EnterCode, "first-entry-enter-code"},
      {P::ServerError, "first-entry-server-error"},
      {P::ConfirmCodeError, "first-entry-code-error"},
      {P::RecoveryComplete, "first-entry-complete"},
  };
  // A structured binding can't be captured portably by a plain lambda capture in C++17, so the
  // panel is copied through an init-capture. One popup serves the whole list, each panel replacing
  // the one before with no Hide between.
  for (const auto& [panel, name] : panels)
    shoot(name, [&, panel = panel] { popup.ShowPanel(panel); });
}

TEST_F(AccountPopupsShotsTest, ReferralPanelsOverTheOverlay) {
  EnterReferralPopup popup(context(), popups(), {[](bool) {}});
  popup.back = [] {};
  shoot("referral-input", [&] { popup.Show(); });
  shoot("referral-error", [&] {
    // The overlay goes up just before the error box, and nothing in this test takes it down, so
    // the last shot has the input panel drawn over it too.
    driver_->game().loadingAndErrorPopups().ShowLoadingMessage("در حال ارسال اطلاعات");
    popup.ShowErrorBox();
  });
  shoot("referral-input-over-overlay", [&] { popup.Show(); });
}

TEST_F(AccountPopupsShotsTest, NameAndProfilePanels) {
  EnterNamePopup name(context(), popups(), {[] {}});
  shoot("name", [&] { name.Show(); });
  // Both popups work through the same PopupManager, so the name popup is put away before the
  // profile shots begin.
  name.Hide();
  ProfilePopup profile(context(), popups(), {[](std::string) {}, {}});
  using P = ProfilePopup::Panel;
  shoot("profile-save-account", [&] { profile.Show(); });
  shoot("profile-email-error", [&] { profile.ShowPanel(P::EmailValidationError); });
  shoot("profile-save-error", [&] { profile.ShowPanel(P::SaveError); });
  shoot("profile-save-complete", [&] { profile.ShowPanel(P::SaveComplete); });
}

}  // namespace
}  // namespace kalvor::app
