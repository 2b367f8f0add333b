// Content the game cannot play stops the start with a message that names the
// file and the fault, instead of a screen the player cannot leave.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/log.h"
#include "game/content/content_loader.h"
#include "game/core/level_manager.h"
#include "game/core/start_fault_screen.h"
#include "game/core/tags_and_prefs.h"
#include "game/testing/game_driver.h"

namespace kalvor {
namespace {

namespace fs = std::filesystem;

class StartFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("kalvor-start-fault-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::copy(ContentLoader::DefaultContentDir(), dir, fs::copy_options::recursive);
  }
  void TearDown() override {
    driver.reset();
    fs::remove_all(dir);
  }
  void Write(const fs::path& file, std::string_view text) {
    std::ofstream out(dir / file, std::ios::binary | std::ios::trunc);
    out << text;
  }
  void Start() {
    services.prefs.setInt(TagsAndPrefs::IntroPlayed, 1);
    GameOptions options = GameDriver::quickOptions();
    options.contentDir = dir;
    driver = std::make_unique<GameDriver>(services, options);
  }

  fs::path dir;
  TestServices services;
  engine::log::Capture logs;
  std::unique_ptr<GameDriver> driver;
};

TEST_F(StartFaultTest, EachBrokenFileStopsTheStartAndIsNamed) {
  const struct {
    const char* what;
    const char* file;
    const char* text;
    const char* named;
  } cases[] = {
      {"an unreadable first map", "maps/stair_01.json", "{\"points\": 3", "maps/stair_01.json"},
      {"a map with a billion-unit height", "maps/stair_02.json",
       R"({"mapId":2,"height":1e9,"TopBound":10,"BotBound":7,"points":[]})",
       "maps/stair_02.json: height"},
      {"an unreadable palace", "towers.json", "[", "towers.json"},
      {"a broken word list", "words/length4.json", "{\"vocabs\": 7}", "length4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    driver.reset();
    fs::remove_all(dir);
    fs::copy(ContentLoader::DefaultContentDir(), dir, fs::copy_options::recursive);
    Write(c.file, c.text);
    Start();
    driver->tick(3);
    const StartFaultScreen* fault = driver->game().startFault();
    ASSERT_NE(fault, nullptr);
    EXPECT_NE(fault->text().find(StartFaultScreen::kContentText), std::string::npos);
    EXPECT_NE(fault->text().find(c.named), std::string::npos) << fault->text();
    EXPECT_TRUE(logs.contains(c.named));
    engine::Node* text = driver->find("#StartFaultText");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->activeInHierarchy());
    // The file is named as it is on disk ("stair_02", not Persian digits).
    ASSERT_NE(text->text(), nullptr);
    EXPECT_NE(text->text()->text.find(c.named), std::string::npos) << text->text()->text;
    // Nothing behind it started: the flow never leaves its first state.
    driver->tick(5);
    EXPECT_EQ(driver->game().levelManager().loadingState(), LoadingState::Loading);
  }
}

// A store the game cannot read is not a first start: no first-entry popup
// (whose «بازی تازه» would make a second account for this device), the
// player told, the file left alone.
TEST_F(StartFaultTest, AnUnreadableStoreIsToldAndNeverTakenForAFirstStart) {
  TestServices fresh(3, Account::None);
  fresh.prefs.markUnusable(
      "/data/prefs.sqlite3 is damaged or not a game store; it is kept as it is");
  GameOptions options = GameDriver::quickOptions();
  driver = std::make_unique<GameDriver>(fresh, options);
  driver->tick(5);
  const StartFaultScreen* fault = driver->game().startFault();
  ASSERT_NE(fault, nullptr);
  EXPECT_NE(fault->text().find(StartFaultScreen::kDamagedStoreText), std::string::npos);
  EXPECT_NE(fault->text().find("prefs.sqlite3"), std::string::npos);
  engine::Node* popup = driver->find("#FirstEntryPopup");
  EXPECT_TRUE(popup == nullptr || !popup->activeInHierarchy());
  EXPECT_EQ(driver->game().levelManager().loadingState(), LoadingState::Loading);
  driver.reset();
}

TEST_F(StartFaultTest, SoundContentStartsAsEver) {
  Start();
  EXPECT_EQ(driver->game().startFault(), nullptr);
  EXPECT_TRUE(driver->reachMainMenu());
}

}  // namespace
}  // namespace kalvor
