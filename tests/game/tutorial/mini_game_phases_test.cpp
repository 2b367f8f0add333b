// Phases 13 ThreeLetterMachine and 14 Wakpad played as a player reaches them
// (the main menu where phase 12 leaves them, the stairs, the machine, a
// stair's Wakpad point) on the game's own content, to the end of the chain.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/core/level_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/minigames/threeletter/three_letter_controllers.h"
#include "game/minigames/threeletter/three_letters_controller.h"
#include "game/minigames/wakpad/wakpad_controller.h"
#include "game/palace/palace_controllers.h"
#include "game/palace/tower_and_stair_handler.h"
#include "game/palace/ui_vote_popup.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/rewards/item_collect_popup.h"
#include "game/testing/game_driver.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor {
namespace {

std::string progressText(int level, int step, int complete = 0) {
  return "{\"is_complete\":" + std::to_string(complete) +
         ",\"tutorial_level\":" + std::to_string(level) +
         ",\"tutorial_step\":" + std::to_string(step) + "}";
}

// Stairs 1 to 3 won, stair 4 current, the piece on its Wakpad point (14).
constexpr const char* kStairs =
    R"({"StairsProgressDatas":[{"StairNumber":1,"TotalStar":9,"ClaimedStar":9},)"
    R"({"StairNumber":2,"TotalStar":9,"ClaimedStar":9},{"StairNumber":3,"TotalStar":9,)"
    R"("ClaimedStar":9},{"StairNumber":4,"TotalStar":9,"ClaimedStar":0}],)"
    R"("CurrentTowerIndex":0,"CurrentStairIndex":3,"CurrentStairNumber":4})";
constexpr const char* kMaps =
    R"({"MapData":[{"mapId":1,"lastActivePoint":0,"maxStars":9,"requireStars":3,)"
    R"("claimedStars":9,"pointConditions":[]},{"mapId":2,"lastActivePoint":0,"maxStars":9,)"
    R"("requireStars":3,"claimedStars":9,"pointConditions":[]},{"mapId":3,"lastActivePoint":0,)"
    R"("maxStars":9,"requireStars":3,"claimedStars":9,"pointConditions":[]},{"mapId":4,)"
    R"("lastActivePoint":14,"maxStars":9,"requireStars":3,"claimedStars":0,"pointConditions":[]}]})";

class MiniGamePhasesTest : public ::testing::Test {
 protected:
  void start(int level, int step = 0) {
    driver.reset();
    ownServices = std::make_unique<TestServices>(7);
    ownServices->prefs.setString("ProgressData", kStairs);
    ownServices->prefs.setString(TagsAndPrefs::MapData, kMaps);
    restart(level, step);
  }
  // The same store, a new game; level > 0 stores that phase and step first.
  void restart(int level = 0, int step = 0) {
    driver.reset();
    TestServices& services = *ownServices;
    services.prefs.setInt(TagsAndPrefs::IntroPlayed, 1);
    if (level > 0)
      services.prefs.setString(TagsAndPrefs::TutorialProgressData, progressText(level, step));
    driver = std::make_unique<GameDriver>(services, GameDriver::contentOptions(KALVOR_CONTENT_DIR));
    ASSERT_TRUE(driver->reachMainMenu());
  }
  void TearDown() override { driver.reset(); }

  Game& game() { return driver->game(); }
  LevelManager& lm() { return game().levelManager(); }
  TutorialAndDialogManager& tutorial() { return game().tutorial(); }
  static int Balance(std::string_view name) {
    return AssetFinder::FindPlayerItemByName(name)->Quantity;
  }
  static void SetBalance(std::string_view name, int amount) {
    auto* item = AssetFinder::FindPlayerItemByName(name);
    const int delta = amount - item->Quantity;
    if (delta > 0) ItemManager::Increase(item->PlayerAsset, delta, ItemManager::kTestSource);
    if (delta < 0) ItemManager::Decrease(item->PlayerAsset, -delta, ItemManager::kTestSource);
  }
  bool settled(LoadingState state) {
    return lm().loadingState() == state && lm().fadesRunning() == 0;
  }
  void toStairs() {
    ASSERT_TRUE(driver->tap("#PlayButton")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil([this] { return settled(LoadingState::StairsLoaded); }));
  }
  bool dialogUp(int number) {
    return tutorial().dialogBox().open() && !tutorial().readyForNext &&
           tutorial().dialogNumberThatClicked == number;
  }
  // Waits for the dialog, checks who says it and what, and answers it.
  void answer(int number, Speakers speaker, const std::string& filling = {}) {
    ASSERT_TRUE(driver->runUntil([this, number] { return dialogUp(number); })) << number;
    EXPECT_TRUE(tutorial().touchesBlocked()) << "dialog " << number;
    EXPECT_EQ(tutorial().dialogBox().speaker(), speaker) << "dialog " << number;
    const TutorialDialogLine* line = tutorial().dialogs.Find(number);
    ASSERT_NE(line, nullptr);
    engine::Node* text = driver->find("#DialogText");
    ASSERT_TRUE(text && text->text());
    EXPECT_EQ(text->text()->text, TutorialDialogs::Filled(line->text, filling));
    ASSERT_TRUE(driver->tap("#DialogContinue")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil([this] { return tutorial().readyForNext; }));
  }
  void untilTouchesFree() {
    ASSERT_TRUE(driver->runUntil([this] { return !tutorial().touchesBlocked(); }));
  }
  bool fingerOn(std::string_view name) {
    engine::Node* target = tutorial().pointerFinger().target();
    return tutorial().pointerFinger().motion() != PointerFingerAnimations::Motion::None && target &&
           target->name() == name;
  }
  bool buttonShown() { return game().threeLetter().buttonHandler().buttonShown(); }

  ThreeLettersController* machine() {
    return dynamic_cast<ThreeLettersController*>(lm().board(PuzzleType::ThreeLetter));
  }
  WakpadController* wakpad() {
    return dynamic_cast<WakpadController*>(lm().board(PuzzleType::Wakpad));
  }
  std::string tile(int slot) { return "#" + wakpad()->tileAt(slot)->name(); }
  // The row as it reads, and the answer with the letters at a and b exchanged.
  std::string row() {
    std::string out;
    for (const auto& t : wakpad()->play()->tiles) out += t.letterCharacter;
    return out;
  }
  std::string exchanged(std::size_t a, std::size_t b) {
    std::vector<std::string> answer = wakpad()->play()->Answer();
    std::swap(answer[a], answer[b]);
    std::string out;
    for (const auto& l : answer) out += l;
    return out;
  }

  // Phase 13 on the stairs with enough stars: the king's three dialogs and
  // the finger on the machine's button.
  void stairsLesson() {
    answer(47, Speakers::King_Deceased);
    answer(48, Speakers::King_Deceased);
    answer(49, Speakers::King_Deceased);
    EXPECT_EQ(driver->find("#TutorialThreeLetterMachine"), nullptr);  // shrunk away
    untilTouchesFree();
    EXPECT_TRUE(buttonShown());
    ASSERT_NE(tutorial().actionCircle().target(), nullptr);
    EXPECT_EQ(tutorial().actionCircle().target()->name(), "ThreeLetterButton");
    EXPECT_TRUE(fingerOn("ThreeLetterButton"));
  }
  // From the popup through the first word to phase 14.
  void machineLesson() {
    ASSERT_TRUE(driver->tap("#ThreeLetterButton")) << driver->lastError();
    EXPECT_EQ(tutorial().Step, 1);
    EXPECT_TRUE(fingerOn("ThreeLetterEnter"));
    ASSERT_TRUE(driver->tap("#ThreeLetterEnter")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil([this] { return dialogUp(50); }, 15));
    EXPECT_TRUE(machine()->machine().countdown.pauseTimer);
    EXPECT_TRUE(fingerOn(ThreeLettersController::kTimerRingName));
    EXPECT_EQ(tutorial().pointerFinger().motion(), PointerFingerAnimations::Motion::PointTo);
    answer(50, Speakers::King_Deceased);
    // Three seconds with the clock held before the right letter is shown.
    driver->tick(2.5);
    EXPECT_FALSE(dialogUp(51));
    const std::string timer = machine()->timerText();
    const std::string right = machine()->CorrectAnswerTransform()->name();
    answer(51, Speakers::King_Deceased);
    EXPECT_TRUE(fingerOn(right));
    answer(52, Speakers::Kalvor_Clap);
    answer(53, Speakers::Kalvor_Clap);
    EXPECT_EQ(machine()->timerText(), timer);
    untilTouchesFree();
    EXPECT_FALSE(machine()->machine().countdown.pauseTimer);
    EXPECT_EQ(lm().tutorialPhase, TutorialPhase::ThreeLetterMachine);
    ASSERT_TRUE(driver->tap("#" + right)) << driver->lastError();
    ASSERT_TRUE(
        driver->runUntil([this] { return lm().tutorialPhase == TutorialPhase::Wakpad; }, 2));
    EXPECT_EQ(tutorial().pointerFinger().motion(), PointerFingerAnimations::Motion::None);
  }
  // A wrong pick ends the game; its catch is collected and the stairs come back.
  void leaveTheMachine() {
    ASSERT_TRUE(driver->runUntil([this] { return machine()->machine().playerCanClick(); }, 10));
    const auto& m = machine()->machine();
    int wrong = -1;
    for (int b = 0; b < ThreeLettersMachine::kAnswerButtons && wrong < 0; ++b)
      if (m.answers[static_cast<std::size_t>(b)] != m.CurrentAnswer()) wrong = b;
    ASSERT_GE(wrong, 0);
    ASSERT_TRUE(driver->tap("#TlAnswer" + std::to_string(wrong))) << driver->lastError();
    ItemCollectPopup& popup = game().palace().itemCollect();
    ASSERT_TRUE(driver->runUntil([&] { return popup.open() && popup.collectUsable(); }, 20));
    ASSERT_TRUE(driver->tap("#CollectButton")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil([this] { return settled(LoadingState::StairsLoaded); }, 20));
  }
  // From the stairs through stair 4's door to its Wakpad point under the piece.
  void toWakpad() {
    ASSERT_TRUE(driver->tap("#Door_4")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil([this] { return settled(LoadingState::MapLoaded); }, 20));
    ASSERT_TRUE(driver->tap("Map/StairMap/Points/Point_14/Machine")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil(
        [this] {
          engine::Node* enter = driver->find("#EnterPuzzleButton");
          return enter && enter->activeInHierarchy();
        },
        5));
    driver->tick(1);  // the popup grows in
    ASSERT_TRUE(driver->tap("#EnterPuzzleButton")) << driver->lastError();
    ASSERT_TRUE(driver->runUntil([this] { return settled(LoadingState::MiniGameLoaded); }, 20));
    ASSERT_NE(wakpad(), nullptr);
  }
  bool spinUsable() {
    engine::Node* spin = wakpad()->ui()->spinButton();
    return spin && spin->raycast();
  }
  bool takesTouches(int slot) { return wakpad()->tileAt(slot)->raycast(); }

  std::unique_ptr<TestServices> ownServices;
  std::unique_ptr<GameDriver> driver;
};

TEST_F(MiniGamePhasesTest, FromTheStairsThroughBothMachinesToTheFreeGame) {
  start(13);
  SetBalance(TagsAndPrefs::Star, 25);
  SetBalance(TagsAndPrefs::Ticket, 0);
  toStairs();
  // 25 stars: the lesson waits, re-checking each second.
  driver->tick(3);
  EXPECT_FALSE(buttonShown());
  EXPECT_FALSE(tutorial().dialogBox().open());
  SetBalance(TagsAndPrefs::Star, 26);
  ASSERT_TRUE(driver->runUntil([this] { return buttonShown(); }, 1.2));
  ASSERT_TRUE(driver->runUntil([this] { return driver->find("#TutorialThreeLetterMachine"); }, 1));
  EXPECT_TRUE(tutorial().touchesBlocked());
  stairsLesson();
  // No ticket left from the maps: the lesson hands the one the machine takes.
  machineLesson();
  EXPECT_EQ(Balance(TagsAndPrefs::Ticket), 0);
  EXPECT_EQ(tutorial().Step, 0);
  leaveTheMachine();
  EXPECT_EQ(lm().tutorialPhase, TutorialPhase::Wakpad);

  toWakpad();
  WakpadPlay& play = *wakpad()->play();
  EXPECT_EQ(play.contents[0].vocab, "درسا");
  answer(54, Speakers::Kalvor_Confused);
  EXPECT_FALSE(spinUsable());
  EXPECT_FALSE(play.timerStarted);
  answer(55, Speakers::King_Deceased);
  answer(56, Speakers::King_Deceased);
  answer(57, Speakers::King_Deceased, "\"درسا\"");
  untilTouchesFree();
  EXPECT_EQ(row(), exchanged(1, 3));
  EXPECT_FALSE(takesTouches(0));
  EXPECT_FALSE(takesTouches(2));
  EXPECT_EQ(tutorial().pointerFinger().motion(), PointerFingerAnimations::Motion::DragAndDrop);
  EXPECT_EQ(tutorial().pointerFinger().target(), wakpad()->tileAt(3));
  EXPECT_EQ(tutorial().pointerFinger().end(), wakpad()->tileAt(1));
  // A tile that takes no touch cannot be moved.
  driver->drag(tile(0), tile(1));
  EXPECT_EQ(row(), exchanged(1, 3));
  ASSERT_TRUE(driver->drag(tile(3), tile(1))) << driver->lastError();
  EXPECT_EQ(play.score, 1);
  EXPECT_TRUE(driver->runUntil([this] { return takesTouches(0) && takesTouches(2); }, 0.1));

  answer(58, Speakers::King_Deceased, "\"قرمز\"");
  untilTouchesFree();
  EXPECT_EQ(row(), exchanged(0, 2));
  EXPECT_FALSE(takesTouches(3));
  EXPECT_FALSE(takesTouches(1));
  ASSERT_TRUE(driver->drag(tile(0), tile(2))) << driver->lastError();
  EXPECT_EQ(play.score, 2);
  EXPECT_FALSE(play.timerStarted);
  answer(59, Speakers::King_Deceased);
  untilTouchesFree();

  // The chain's end: the clock and the spin button are the player's again,
  // and the tutorial is stored complete.
  EXPECT_EQ(lm().tutorialPhase, TutorialPhase::Last);
  EXPECT_FALSE(lm().isTutorialPhase);
  EXPECT_TRUE(play.timerStarted);
  EXPECT_TRUE(spinUsable());
  EXPECT_EQ(ownServices->prefs.getString(TagsAndPrefs::TutorialProgressData),
            progressText(15, 0, 1));
  // Advancing from the last phase leaves it there, still complete.
  tutorial().IncreaseAndSetActiveTutorial();
  EXPECT_EQ(lm().tutorialPhase, TutorialPhase::Last);
  EXPECT_EQ(ownServices->prefs.getString(TagsAndPrefs::TutorialProgressData),
            progressText(15, 0, 1));

  // The next start is the free game: the back key answers, no lesson runs.
  restart();
  EXPECT_FALSE(lm().isTutorialPhase);
  EXPECT_FALSE(lm().BackKeyIgnored());
  toStairs();
  driver->tick(2);
  EXPECT_TRUE(buttonShown());
  EXPECT_FALSE(tutorial().dialogBox().open());
}

// Stairs 1 to `stairs` won by their doors: the palace opens on the next one.
std::string DoorsWonUpTo(int stairs) {
  std::string maps, entries;
  for (int s = 1; s <= stairs; ++s) {
    const std::string sep = s > 1 ? "," : "";
    maps += sep + "{\"mapId\":" + std::to_string(s) +
            R"(,"lastActivePoint":0,"maxStars":9,"requireStars":3,"claimedStars":9,)"
            R"("pointConditions":[{"condition":0,"checkPoint":true},)"
            R"({"condition":2,"checkPoint":false}]})";
    entries += sep + "{\"StairNumber\":" + std::to_string(s) + R"(,"TotalStar":9,"ClaimedStar":9})";
  }
  return maps + "|" + entries;
}

// Stair 8 asks for the rating prompt as the towers come up: the king's
// dialogs wait for its answer instead of covering it (and blocking the touch
// that closes it).
TEST_F(MiniGamePhasesTest, OnARatingStairTheLessonWaitsForThePromptsAnswer) {
  const std::string won = DoorsWonUpTo(7);
  ownServices = std::make_unique<TestServices>(7);
  ownServices->prefs.setString(TagsAndPrefs::MapData,
                               "{\"MapData\":[" + won.substr(0, won.find('|')) + "]}");
  ownServices->prefs.setString("ProgressData",
                               "{\"StairsProgressDatas\":[" + won.substr(won.find('|') + 1) +
                                   R"(],"CurrentTowerIndex":1,)"
                                   R"("CurrentStairIndex":3,"CurrentStairNumber":8})");
  restart(13);
  SetBalance(TagsAndPrefs::Star, 30);
  toStairs();
  UIVotePopup& vote = game().palace().stairs().votePopup();
  ASSERT_TRUE(vote.open());
  driver->tick(3);
  EXPECT_FALSE(tutorial().dialogBox().open());
  EXPECT_FALSE(tutorial().touchesBlocked());
  EXPECT_EQ(driver->find("#TutorialThreeLetterMachine"), nullptr);
  ASSERT_TRUE(driver->tap("#VoteLater")) << driver->lastError();
  ASSERT_TRUE(driver->runUntil([&vote] { return !vote.open(); }, 1));
  ASSERT_TRUE(driver->runUntil([this] { return driver->find("#TutorialThreeLetterMachine"); }, 2));
  stairsLesson();
  machineLesson();
}

TEST_F(MiniGamePhasesTest, ARestartInPhaseThirteenResumesAtItsStep) {
  start(13);
  SetBalance(TagsAndPrefs::Star, 30);
  SetBalance(TagsAndPrefs::Ticket, 2);
  toStairs();
  answer(47, Speakers::King_Deceased);
  // Left during the stairs' dialogs: they come again.
  restart();
  EXPECT_EQ(lm().tutorialPhase, TutorialPhase::ThreeLetterMachine);
  EXPECT_EQ(tutorial().Step, 0);
  toStairs();
  stairsLesson();
  ASSERT_TRUE(driver->tap("#ThreeLetterButton")) << driver->lastError();
  EXPECT_EQ(Balance(TagsAndPrefs::Ticket), 2);  // a player with tickets is given none
  EXPECT_EQ(tutorial().Step, 1);
  // Left with the popup open: the button is there, the dialogs are not.
  restart();
  EXPECT_EQ(tutorial().Step, 1);
  toStairs();
  ASSERT_TRUE(driver->runUntil([this] { return buttonShown(); }, 1.2));
  driver->tick(2);
  EXPECT_FALSE(tutorial().dialogBox().open());
  EXPECT_FALSE(tutorial().touchesBlocked());
  machineLesson();
}

TEST_F(MiniGamePhasesTest, ARestartInPhaseFourteenTeachesTheNextBoardFromItsStart) {
  start(14);
  toStairs();
  toWakpad();
  answer(54, Speakers::Kalvor_Confused);
  answer(55, Speakers::King_Deceased);
  restart();
  EXPECT_EQ(lm().tutorialPhase, TutorialPhase::Wakpad);
  EXPECT_EQ(tutorial().Step, 0);
  EXPECT_FALSE(tutorial().touchesBlocked());
  toStairs();
  toWakpad();
  EXPECT_EQ(wakpad()->play()->score, 0);
  answer(54, Speakers::Kalvor_Confused);
  answer(55, Speakers::King_Deceased);
  answer(56, Speakers::King_Deceased);
  answer(57, Speakers::King_Deceased, "\"درسا\"");
  untilTouchesFree();
  EXPECT_EQ(row(), exchanged(1, 3));
  // Leaving the board mid-lesson gives the touches back.
  lm().LoadMapScene();
  ASSERT_TRUE(driver->runUntil([this] { return settled(LoadingState::MapLoaded); }, 20));
  EXPECT_FALSE(tutorial().touchesBlocked());
  EXPECT_EQ(tutorial().pointerFinger().motion(), PointerFingerAnimations::Motion::None);
  EXPECT_EQ(lm().tutorialPhase, TutorialPhase::Wakpad);
}

}  // namespace
}  // namespace kalvor
