// The mini-game shape on simulated time: a board's finish step (the stars,
// the map booking and the victory popup, each once, for every star scale),
// its lifecycle (a board that is not on screen runs no frame hook) and the
// kinds table against the art.

#include "game/core/mini_game_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/core/flow_interfaces.h"
#include "game/core/level_manager.h"
#include "game/core/mini_game_kinds.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"
#include "game/rewards/victory_popup.h"
#include "game/shell/countdown.h"
#include "game/shell/popup_manager.h"
#include "game/shell/ui_side_menu.h"
#include "game/testing/flow_stand_ins.h"
#include "game/testing/game_driver.h"

namespace kalvor {
namespace {

// A board with a frame hook, a countdown ticked from it and a closing
// animation of a given length.
class ClockBoard : public MiniGameBoard {
 public:
  ClockBoard(ShellContext c, engine::Node& root, int count) : MiniGameBoard(c), count_(count) {
    addRoot(root, "Board");
    addUpdate([this](const engine::Time&) { ++frames; });
    timer.onEnd = [this] { ++timeUps; };
    addUpdate(timer.Ticker());
    timer.Start(30);
  }
  int RewardCount() const override { return count_; }
  engine::Routine Closing(double seconds) {
    co_await engine::Wait{seconds};
    closed = true;
  }

  int frames = 0;
  int timeUps = 0;
  bool closed = false;
  Countdown timer;

 private:
  int count_;
};

// Passes every result on to the game's own victory popup and keeps a copy.
struct VictoryRecorder : VictoryPopupView {
  explicit VictoryRecorder(VictoryPopupView& real) : real(real) {}
  void ShowResult(const MiniGameResult& result) override {
    shown.push_back(result);
    real.ShowResult(result);
  }
  VictoryPopupView& real;
  std::vector<MiniGameResult> shown;
};

class MiniGameBoardTest : public ::testing::Test {
 protected:
  void startGame() {
    recorder.reset();
    driver.reset();
    services = std::make_unique<TestServices>(5);
    services->storePastTheIntro();
    driver = std::make_unique<GameDriver>(*services);
    ASSERT_TRUE(driver->reachMainMenu());
    map = MapStandIn{};
    map.levelManager = &lm();
    map.information.mapId = 2;
    map.information.pointId = 4;
    game().references().mapController = &map;
    game().references().towerAndStairHandler = &stairs;
    recorder = std::make_unique<VictoryRecorder>(game().victoryPopup());
    game().popupManager().SetVictoryPopup(recorder.get());
  }
  // Loads a ClockBoard for the type and waits until it is on screen.
  ClockBoard* load(PuzzleType type, int count = 0) {
    lm().RegisterBoard(type, [count](ShellContext c, engine::Node& root, LoadedPoint) {
      return std::make_unique<ClockBoard>(c, root, count);
    });
    map.details.puzzleType = type;
    lm().LoadPuzzleGame(map.CurrentPoint());
    if (!settle()) return nullptr;
    return static_cast<ClockBoard*>(lm().board(type));
  }
  bool settle() {
    return driver->runUntil([this] { return lm().fadesRunning() == 0; });
  }
  Game& game() { return driver->game(); }
  LevelManager& lm() { return game().levelManager(); }
  int stars() { return AssetFinder::FindPlayerItemByName(TagsAndPrefs::Star)->Quantity; }
  // The stars credited under a source label, as analytics heard them.
  double starsReported(std::string_view source) {
    double sum = 0;
    const auto* star = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Star);
    for (const auto& e : services->analytics.events)
      if (e.kind == "resource" && e.status == "source" && e.ids.size() == 3 && e.ids[1] == source &&
          e.ids[2] == std::to_string(star->PlayerAsset.id))
        sum += e.value.value_or(0);
    return sum;
  }
  bool active(const std::string& name) {
    engine::Node* n = driver->find("#" + name);
    return n && n->activeInHierarchy();
  }

  std::unique_ptr<TestServices> services;
  std::unique_ptr<GameDriver> driver;
  MapStandIn map;
  StairsStandIn stairs;
  std::unique_ptr<VictoryRecorder> recorder;
};

TEST_F(MiniGameBoardTest, FinishCreditsBooksAndOpensTheVictoryOnceForEveryStarScale) {
  struct Case {
    PuzzleType type;
    int claimed, before, total, count;
    const char* box;
  };
  const Case cases[] = {
      {PuzzleType::VocabDoor, 1, 0, 1, 0, "OneStarBox"},
      {PuzzleType::Wakpad, 2, 1, 3, 8, "ThreeStarBox"},
      {PuzzleType::Suduko, 5, 2, 5, 0, "FiveStarBox"},
      // A replay that claims fewer stars than the point holds adds none.
      {PuzzleType::Wakpad, 1, 3, 3, 0, "ThreeStarBox"},
  };
  for (const Case& c : cases) {
    const MiniGameKind& kind = MiniGameKindOf(c.type);
    SCOPED_TRACE(std::string(kind.sourceLabel));
    ASSERT_EQ(kind.starScale, c.total);
    startGame();
    ClockBoard* board = load(c.type, c.count);
    ASSERT_NE(board, nullptr);
    const int before = stars();
    const int gained = std::max(c.claimed - c.before, 0);
    const MiniGameResult result{c.claimed, c.before, c.total, c.count, lm().loadedPoint, c.type};
    board->Finish(result, board->Closing(1.0));

    // At once: the new stars under the kind's label, one booking, the back key held.
    EXPECT_EQ(stars(), before + gained);
    EXPECT_EQ(starsReported(kind.sourceLabel), gained);
    EXPECT_EQ(map.wins, (std::vector<std::vector<int>>{{c.claimed, c.before, c.total}}));
    driver->back();
    EXPECT_FALSE(game().popupManager().IsOpen(game().popupManager().exitMiniGamePopup()));
    // The popup waits for the board's closing animation.
    EXPECT_TRUE(recorder->shown.empty());
    // A second finish changes nothing.
    board->Finish(result);
    EXPECT_EQ(stars(), before + gained);
    EXPECT_EQ(map.wins.size(), 1u);

    driver->tick(1.1);
    EXPECT_TRUE(board->closed);
    ASSERT_EQ(recorder->shown.size(), 1u);
    const MiniGameResult& shown = recorder->shown[0];
    EXPECT_EQ(shown.starsClaimed, c.claimed);
    EXPECT_EQ(shown.starsBefore, c.before);
    EXPECT_EQ(shown.starTotal, c.total);
    EXPECT_EQ(shown.rewardCount, c.count);
    EXPECT_EQ(shown.point.pointDetails, &map.details);
    EXPECT_EQ(shown.puzzleType, c.type);
    EXPECT_TRUE(game().victoryPopup().isOpen());
    EXPECT_TRUE(active(c.box));
    driver->tick(3);
    EXPECT_EQ(recorder->shown.size(), 1u);
    EXPECT_EQ(stars(), before + gained);
    EXPECT_EQ(map.wins.size(), 1u);
  }
}

TEST_F(MiniGameBoardTest, ABoardThatLeavesRunsNoFrameHook) {
  startGame();
  ClockBoard* board = load(PuzzleType::VocabDoor);
  ASSERT_NE(board, nullptr);
  EXPECT_TRUE(board->onScreen());
  driver->tick(1);
  EXPECT_GT(board->frames, 0);
  EXPECT_LT(board->timer.remaining(), 30);

  // Paused (a dialog over the board): nothing runs, then it goes on.
  lm().PauseMiniGame(true);
  int frames = board->frames;
  double left = board->timer.remaining();
  driver->tick(2);
  EXPECT_EQ(board->frames, frames);
  EXPECT_DOUBLE_EQ(board->timer.remaining(), left);
  lm().PauseMiniGame(false);
  driver->tick(1);
  EXPECT_GT(board->frames, frames);
  EXPECT_LT(board->timer.remaining(), left);

  // A door's victory leads to the stairs: the board stays loaded but left.
  lm().LoadLevelSelection();
  ASSERT_TRUE(settle());
  ASSERT_EQ(lm().loadingState(), LoadingState::StairsLoaded);
  ASSERT_EQ(lm().board(PuzzleType::VocabDoor), board);
  EXPECT_FALSE(board->onScreen());
  EXPECT_EQ(lm().boardOnScreen(), nullptr);
  frames = board->frames;
  left = board->timer.remaining();
  driver->tick(40);  // longer than the countdown had left
  EXPECT_EQ(board->frames, frames);
  EXPECT_DOUBLE_EQ(board->timer.remaining(), left);
  EXPECT_EQ(board->timeUps, 0);
  // Resuming a left board does not bring its hooks back.
  lm().PauseMiniGame(false);
  board->Pause(false);
  driver->tick(1);
  EXPECT_EQ(board->frames, frames);
}

// The side menu's tab stands on the left edge, where the boards have their
// playing area: it makes way for every board and comes back on the map.
TEST_F(MiniGameBoardTest, TheSideMenuMakesWayForEveryBoardAndComesBackOnTheMap) {
  startGame();
  UI_SideMenu& side = game().sideMenu();
  ASSERT_TRUE(side.shown()) << "a player past the tutorial has it on the main menu";
  for (const PuzzleType type : {PuzzleType::VocabPass, PuzzleType::Wakpad, PuzzleType::VocabDoor,
                                PuzzleType::Suduko, PuzzleType::ThreeLetter}) {
    SCOPED_TRACE(std::string(toString(type)));
    ASSERT_NE(load(type), nullptr);
    ASSERT_EQ(lm().loadingState(), LoadingState::MiniGameLoaded);
    EXPECT_FALSE(side.shown());
    EXPECT_FALSE(active("SideButton"));
    EXPECT_TRUE(side.steppedAside());
    lm().LeaveMiniGame();
    ASSERT_TRUE(settle());
    ASSERT_EQ(lm().loadingState(), LoadingState::MapLoaded);
    EXPECT_TRUE(side.shown());
    EXPECT_TRUE(active("SideButton"));
  }

  // Shown while a board is up (the tutorial's phase 11 ends there): it waits
  // for the board to go. Hidden meanwhile: it stays hidden after.
  ASSERT_NE(load(PuzzleType::Wakpad), nullptr);
  side.Hide();
  side.Show();
  EXPECT_FALSE(side.shown());
  lm().LoadLevelSelection();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(side.shown());
  ASSERT_NE(load(PuzzleType::Suduko), nullptr);
  side.Hide();
  lm().LeaveMiniGame();
  ASSERT_TRUE(settle());
  EXPECT_FALSE(side.shown());
}

TEST_F(MiniGameBoardTest, EveryKindHasItsLayerAndItsArt) {
  startGame();
  const std::filesystem::path sprites = std::filesystem::path(KALVOR_SOURCE_DIR) / "assets/sprites";
  auto drawn = [&](std::string_view name) {
    return std::filesystem::exists(sprites / (std::string(name) + ".svg")) ||
           std::filesystem::exists(sprites / (std::string(name) + ".png"));
  };
  for (const MiniGameKind& kind : AllMiniGameKinds()) {
    SCOPED_TRACE(std::string(kind.sourceLabel));
    EXPECT_EQ(&MiniGameKindOf(kind.type), &kind);
    EXPECT_FALSE(kind.title.empty());
    EXPECT_FALSE(kind.invitation.empty());
    engine::Layer* layer = driver->scene().layer(std::string(kind.layerName));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(lm().canvases().miniGameCanvas(kind.type), layer);
    EXPECT_TRUE(drawn(kind.logo)) << kind.logo;
    for (std::string_view art : kind.machineArt) EXPECT_TRUE(drawn(art)) << art;
  }
}

}  // namespace
}  // namespace kalvor
