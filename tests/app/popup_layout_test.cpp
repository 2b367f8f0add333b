// The popups' texts measured as the game window lays them out (the real
// shaping measurer, there before the screens are built, as the window has it): a title
// stays on its ribbon between the two stars, and the rating prompt's message
// keeps off its star and its buttons. With KALVOR_SHOT_DIR set, the popups
// are drawn there too, one PNG each, to look at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/font_library.h"
#include "app/scene_renderer.h"
#include "app/screenshot.h"
#include "app/text_cache.h"
#include "app/window.h"
#include "engine/scene/scene.h"
#include "game/board/activate_machine_popup.h"
#include "game/board/coin_refill_popup.h"
#include "game/board/map_controller.h"
#include "game/board/normal_dice_refill_popup.h"
#include "game/minigames/threeletter/three_letter_controllers.h"
#include "game/minigames/threeletter/ui_three_letter_popup.h"
#include "game/palace/palace_controllers.h"
#include "game/palace/tower_and_stair_handler.h"
#include "game/palace/ui_vote_popup.h"
#include "game/testing/game_driver.h"

namespace kalvor::app {
namespace {

// PopupTitlePlate.svg: 620 wide, its stars' inner edges at 106 and 514.
constexpr float kRibbonTextShare = 408.f / 620.f;

class PopupLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    fonts_ = FontLibrary::open(error);
    ASSERT_NE(fonts_, nullptr) << error;
    measurer_ = std::make_unique<RaqmTextMeasurer>(*fonts_);
    options_ = GameDriver::quickOptions();
    options_.textMeasurer = measurer_.get();
    driver_ = std::make_unique<GameDriver>(services_, options_);
    ASSERT_TRUE(driver_->reachMainMenu());
  }
  void TearDown() override { driver_.reset(); }
  // A child's rectangle in its parent's space.
  static engine::Rect Local(const engine::Node& node) {
    return engine::Rect::centered(node.position(), node.size());
  }

  TestServices services_;
  std::unique_ptr<FontLibrary> fonts_;
  std::unique_ptr<RaqmTextMeasurer> measurer_;
  GameOptions options_;
  std::unique_ptr<GameDriver> driver_;
};

TEST_F(PopupLayoutTest, EveryRibbonTitleStaysBetweenItsStars) {
  int titles = 0;
  for (engine::Layer* layer : driver_->scene().layersInDrawOrder()) {
    layer->root().forEachDescendant([&](engine::Node& plate) {
      const engine::SpriteContent* sprite = plate.sprite();
      if (!sprite || sprite->asset != "PopupTitlePlate") return;
      for (engine::Node* title : plate.children()) {
        const engine::TextContent* text = title->text();
        if (!text || text->text.empty()) continue;
        ++titles;
        EXPECT_LE(title->size().x * title->scale().x, sprite->size.x * kRibbonTextShare)
            << "«" << text->text << "» runs over the stars of " << plate.parent()->name();
      }
    });
  }
  EXPECT_GT(titles, 10);
}

// A panel's ribbon straddles its top edge, below it rather than floating
// above, whatever the panel's height.
TEST_F(PopupLayoutTest, EveryRibbonSitsOnItsPanelsTopEdge) {
  int ribbons = 0;
  engine::Layer* popups = driver_->scene().layer("LoadingAndPopups");
  ASSERT_NE(popups, nullptr);
  popups->root().forEachDescendant([&](engine::Node& plate) {
    const engine::SpriteContent* sprite = plate.sprite();
    const engine::Node* panel = plate.parent();
    if (!sprite || sprite->asset != "PopupTitlePlate" || !panel || !panel->sprite()) return;
    ++ribbons;
    const float belowTop = panel->size().y / 2 - plate.position().y;
    EXPECT_GE(belowTop, 0) << "the ribbon of " << panel->name() << " floats above it";
    EXPECT_LE(belowTop, plate.size().y) << "the ribbon of " << panel->name() << " is off its edge";
  });
  EXPECT_GT(ribbons, 10);
}

// Each popup drawn by the real renderer over the dark background: the middle
// of the screen is its light face.
TEST_F(PopupLayoutTest, TheRefillsTheMachinesAndThePromptAreDrawn) {
  constexpr PixelSize kShot{540, 960};
  std::string error;
  auto window = Window::open({true, kShot, false}, error);
  ASSERT_NE(window, nullptr) << error;
  SceneRenderer renderer(window->renderer(), *fonts_, KALVOR_SOURCE_DIR "/assets");
  auto game = [this]() -> Game& { return driver_->game(); };
  auto map = [&game]() -> MapController& { return game().mapController(); };
  const std::pair<const char*, std::function<void()>> popups[] = {
      {"coin-refill", [&] { map().coinRefillPopup().ShowRefillPopup(); }},
      {"dice-refill", [&] { map().normalDiceRefillPopup().ShowRefillPopup(); }},
      {"activate-machine", [&] { map().activateMachinePopup().Show(); }},
      {"three-letter", [&] { game().threeLetter().popup().ShowPopUp(); }},
      {"rating-prompt", [&] { game().palace().stairs().votePopup().ShowVotePopup(); }},
  };
  for (const auto& [name, show] : popups) {
    SCOPED_TRACE(name);
    // A game of its own for each: one popup on screen.
    driver_ = std::make_unique<GameDriver>(services_, options_);
    ASSERT_TRUE(driver_->reachMainMenu());
    show();
    driver_->tick(1.0);
    ASSERT_TRUE(game().popupManager().IsAnyPopupActive());
    auto image = renderToImage(
        window->renderer(), kShot, [&](PixelSize size) { renderer.draw(driver_->scene(), size); },
        error);
    renderer.endFrame();
    ASSERT_TRUE(image) << error;
    int light = 0, total = 0;
    for (int y = kShot.height / 2 - 60; y < kShot.height / 2 + 60; y += 4)
      for (int x = kShot.width / 2 - 150; x < kShot.width / 2 + 150; x += 4, ++total) {
        const auto* p = &image->rgba[(static_cast<std::size_t>(y) * image->width + x) * 4];
        if (p[0] + p[1] + p[2] > 3 * 190) ++light;
      }
    EXPECT_GT(light * 4, total) << name << " shows no panel face";
    if (const char* dir = std::getenv("KALVOR_SHOT_DIR")) {
      EXPECT_TRUE(
          engine::savePng(*image, std::filesystem::path(dir) / (std::string(name) + ".png")));
    }
  }
}

TEST_F(PopupLayoutTest, TheRatingPromptsMessageKeepsOffItsStarAndButtons) {
  UIVotePopup& vote = driver_->game().palace().stairs().votePopup();
  vote.ShowVotePopup();
  ASSERT_TRUE(vote.open());
  engine::Node* message = driver_->find("#VoteMessage");
  ASSERT_NE(message, nullptr);
  const engine::Rect text = Local(*message);
  for (const char* other : {"#VoteIcon", "#VoteTitlePlate", "#VoteRate", "#VoteLater"}) {
    engine::Node* node = driver_->find(other);
    ASSERT_NE(node, nullptr) << other;
    ASSERT_EQ(node->parent(), message->parent()) << other;
    EXPECT_FALSE(text.overlaps(Local(*node))) << "the message runs over " << other;
  }
}

}  // namespace
}  // namespace kalvor::app
