// The palace through the game: which stairs are passed, current and locked,
// the towers built around the player, the stairs camera, the door touch, the
// last stair, the rating prompt, the enter-puzzle popup and the stair counter.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/json_record.h"
#include "game/board/map_controller.h"
#include "game/core/flow_interfaces.h"
#include "game/core/level_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/palace/enter_puzzle_popup.h"
#include "game/palace/palace_controllers.h"
#include "game/palace/stair_rules.h"
#include "game/palace/tower_and_stair_handler.h"
#include "game/records/asset_finder.h"
#include "game/records/progress_data.h"
#include "game/shell/popup_manager.h"
#include "game/testing/flow_stand_ins.h"
#include "game/testing/game_driver.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor {
namespace {

// Builds a stored map whose second point condition tells whether its door was won; the first is
// the same in each map. Stars and door are set apart, so a case can have full stars with an unwon
// door, or the reverse. requireStars matters to the door popup tests, which pass 4 instead of the
// default.
MapData Map(int id, int maxStars, int claimed, bool doorSolved, int require = 3) {
  MapData m;
  m.mapId = id;
  m.maxStars = maxStars;
  m.claimedStars = claimed;
  m.requireStars = require;
  m.pointConditions = {{Condition::None, true},
                       {doorSolved ? Condition::Solved : Condition::None, false}};
  return m;
}

// Filled by position, so it relies on StairsProgressData declaring its fields as stair number,
// total stars, claimed stars.
StairsProgressData Entry(int stair, int total, int claimed) { return {stair, total, claimed}; }

// ---- the rules, as tables

struct LookCase {
  // Goes into SCOPED_TRACE, so a failure names its row of the table.
  const char* name;
  std::vector<MapData> maps;
  std::vector<StairsProgressData> entries;
  int expectedCurrent;
  std::vector<StairLook> looks;  // stairs 1, 2, ...
};

// Runs CurrentStairNumber and LookOfStair on the same record. The rows pin the borders between the
// rules: 9 of 9 stars pass stairs 1 to 3 but leave the current stair 4 current, while 5 claimed of
// 3 passes stair 2 even though the current number is still 2.
TEST(StairRules, CurrentStairAndLooks) {
  using L = StairLook;
  // Whether the current stair has an entry decides the look of the one after it. In the first row
  // stair 4 has an entry, so stair 5 is AsDesigned; in the third row stair 6 is current without
  // one, so stair 7 is Locked.
  const std::vector<LookCase> cases = {
      {"maps 1 to 3 fully starred, doors not won: stair 4 is current",
       {Map(1, 9, 9, false), Map(2, 9, 9, false), Map(3, 9, 9, false), Map(4, 9, 2, false)},
       {Entry(1, 9, 9), Entry(2, 9, 9), Entry(3, 9, 9), Entry(4, 9, 2)},
       4,
       {L::Passed, L::Passed, L::Passed, L::Current, L::AsDesigned, L::Locked}},
      {"map 4 with all stars but its door not won stays current",
       {Map(1, 9, 9, false), Map(2, 9, 9, false), Map(3, 9, 9, false), Map(4, 9, 9, false)},
       {Entry(1, 9, 9), Entry(2, 9, 9), Entry(3, 9, 9), Entry(4, 9, 9)},
       4,
       {L::Passed, L::Passed, L::Passed, L::Current, L::AsDesigned}},
      {"won doors pass their stairs; the next stair without an entry opens",
       {Map(1, 9, 3, true), Map(2, 9, 4, true), Map(3, 9, 5, true), Map(4, 9, 6, true),
        Map(5, 9, 1, true)},
       {Entry(1, 9, 3), Entry(2, 9, 4), Entry(3, 9, 5), Entry(4, 9, 6), Entry(5, 9, 1)},
       6,
       {L::Passed, L::Passed, L::Passed, L::Passed, L::Passed, L::Current, L::Locked}},
      {"more claimed than total passes a stair; an unreached entry is locked",
       {Map(1, 9, 2, true), Map(2, 9, 1, false)},
       {Entry(1, 9, 2), Entry(2, 3, 5), Entry(4, 9, 0)},
       2,
       {L::Passed, L::Passed, L::AsDesigned, L::Locked, L::Locked}},
      // The tutorial flies from stair 2 to stair 4's door: the record has no map 3.
      // Stair 5 after stair 4's won door is shut while stair 2 or 3 holds the player.
      {"after the tutorial, stair 2 (its boards unplayed) holds the player",
       {Map(1, 2, 2, false), Map(2, 4, 0, false), Map(4, 7, 1, true)},
       {Entry(1, 2, 2), Entry(2, 4, 0), Entry(4, 7, 1)},
       2,
       {L::Passed, L::Current, L::AsDesigned, L::Passed, L::AsDesigned}},
      {"stair 2's door won: stair 3, flown over, comes next, not the stair after 4",
       {Map(1, 2, 2, false), Map(2, 4, 4, true), Map(4, 7, 1, true)},
       {Entry(1, 2, 2), Entry(2, 4, 4), Entry(4, 7, 1)},
       3,
       {L::Passed, L::Passed, L::Current, L::Passed, L::AsDesigned}},
      {"stair 3's door won too: stair 5 opens after stair 4's door",
       {Map(1, 2, 2, false), Map(2, 4, 4, true), Map(3, 5, 2, true), Map(4, 7, 1, true)},
       {Entry(1, 2, 2), Entry(2, 4, 4), Entry(3, 5, 2), Entry(4, 7, 1)},
       5,
       {L::Passed, L::Passed, L::Passed, L::Passed, L::Current, L::Locked}},
      {"stair 1 with nothing to earn, 0 of 0 stars, is not passed by its stars",
       {Map(1, 0, 0, false)},
       {Entry(1, 0, 0)},
       1,
       {L::Current, L::AsDesigned, L::Locked}},
      {"a player with no maps stands before the first door",
       {},
       {},
       1,
       {L::Current, L::Locked, L::Locked}},
      {"stair 1 walked once, its stairs entry lost: the stair the record names opens",
       {Map(1, 1, 0, false)},
       {},
       1,
       {L::Current, L::Locked, L::Locked}},
  };
  for (const LookCase& c : cases) {
    SCOPED_TRACE(c.name);
    MapsAndTowersData record;
    // Stored out of order: the rules sort by map id.
    record.MapData.assign(c.maps.rbegin(), c.maps.rend());
    // Both the current stair and the looks are worked out from this sorted copy, not from the
    // record's own order.
    const std::vector<MapData> sorted = SortedMapEntries(record);
    const int n = CurrentStairNumber(sorted);
    EXPECT_EQ(n, c.expectedCurrent);
    PlayerProgress progress;
    progress.StairsProgressDatas = c.entries;
    // Position s holds stair s + 1. The looks get the computed n, not the expected one, so a wrong
    // current stair also shows up as wrong looks.
    for (std::size_t s = 0; s < c.looks.size(); ++s)
      EXPECT_EQ(LookOfStair(static_cast<int>(s) + 1, n, progress, sorted), c.looks[s])
          << "stair " << s + 1;
  }
}

TEST(StairRules, TowerOfAStair) {
  // The first tower has four stairs and the later ones five, which makes the index the stair
  // number divided by 5, rounded down: 4 gives 0, 5 and 9 give 1, 10 gives 2, 30 gives 6. The
  // pairs sit on both sides of the tower borders.
  const std::vector<std::pair<int, int>> cases = {{1, 0}, {4, 0}, {5, 1}, {9, 1}, {10, 2}, {30, 6}};
  for (auto [stair, tower] : cases) EXPECT_EQ(TowerIndexOfStair(stair), tower) << stair;
}

// ---- the screen

class PalaceTest : public ::testing::Test {
 protected:
  // Runs before the test body, so the intro is already stored as played when Start builds the
  // game. A test that needs further prefs must likewise set them before it calls Start.
  void SetUp() override { services.storePastTheIntro(12); }
  // Stores the records, starts the game on the main menu with the board stand-in.
  void Start(std::vector<MapData> maps, std::vector<StairsProgressData> entries) {
    MapsAndTowersData record;
    record.MapData = std::move(maps);
    services.prefs.setString(TagsAndPrefs::MapData, engine::toJsonText(record));
    PlayerProgress progress;
    progress.StairsProgressDatas = std::move(entries);
    services.prefs.setString("ProgressData", engine::toJsonText(progress));
    driver = std::make_unique<GameDriver>(services);
    // A failed ASSERT returns from this helper alone, not from the test that called it, which is
    // also why the helpers using ASSERT return void.
    ASSERT_TRUE(driver->reachMainMenu());
    map.levelManager = &lm();
    game().references().mapController = &map;
  }
  // Passed stairs 1 .. n-1 (doors won) and the current stair n.
  void StartOnStair(int n) {
    // The earlier stairs get 6 of 9 stars, so it is their won doors and not their stars that pass
    // them. StartOnStair(7) stores maps 1 to 6 as won and map 7 with 1 of 9 stars and its door
    // unwon.
    std::vector<MapData> maps;
    std::vector<StairsProgressData> entries;
    for (int s = 1; s < n; ++s) {
      maps.push_back(Map(s, 9, 6, true));
      entries.push_back(Entry(s, 9, 6));
    }
    maps.push_back(Map(n, 9, 1, false));
    entries.push_back(Entry(n, 9, 1));
    Start(maps, entries);
  }
  bool settle() {
    // Loading runs behind fades, so tests wait here before they read loadingState or what the new
    // screen built.
    return driver->runUntil([this] { return lm().fadesRunning() == 0; });
  }
  void OpenStairs() {
    // Needs the main menu on screen, as after Start or BackToMenu, because it goes in through the
    // play button.
    ASSERT_TRUE(driver->tap("#PlayButton")) << driver->lastError();
    ASSERT_TRUE(settle());
    ASSERT_EQ(lm().loadingState(), LoadingState::StairsLoaded);
    driver->tick(1.3);  // towers, camera glide, camera enabled
  }
  void BackToMenu() {
    // Asks the level manager directly instead of tapping a button, so it works from whatever
    // screen the test is on.
    lm().LoadMainMenu();
    ASSERT_TRUE(settle());
    driver->tick(0.6);
  }

  // These accessors go through the driver, so they may be used only after Start has made one, and
  // a reference taken from them ends with that driver.
  Game& game() { return driver->game(); }
  LevelManager& lm() { return game().levelManager(); }
  TowerAndStairHandler& stairs() { return game().palace().stairs(); }
  PlayerProgress& progress() { return game().progress().playerProgress; }

  // Declared before the driver and so destroyed after it. The stored prefs also outlive a driver
  // that a test resets, which lets a second game start on the same services.
  TestServices services;
  std::unique_ptr<GameDriver> driver;
  MapStandIn map;
};

TEST_F(PalaceTest, ThePlayButtonShowsTheTowersAroundTheCurrentStair) {
  StartOnStair(5);
  OpenStairs();
  EXPECT_EQ(progress().CurrentStairNumber, 5);
  EXPECT_EQ(progress().CurrentTowerIndex, 1);
  // Stair 5 is in tower 1, so towers 0, 1 and 2 are built: the player's own and its neighbours on
  // both sides.
  ASSERT_EQ(stairs().towers().size(), 3u);
  EXPECT_EQ(stairs().towers()[0].towerIndex, 0);
  EXPECT_EQ(stairs().towers()[2].towerIndex, 2);
  // Stacked: each foot on the top below.
  EXPECT_FLOAT_EQ(stairs().towers()[1].botAnchor, stairs().towers()[0].topAnchor);
  ASSERT_EQ(stairs().stairs().size(), 14u);  // 4 + 5 + 5
  EXPECT_EQ(stairs().stair(4)->look, StairLook::Passed);
  EXPECT_EQ(stairs().stair(5)->look, StairLook::Current);
  EXPECT_EQ(stairs().stair(6)->look, StairLook::AsDesigned);
  EXPECT_EQ(stairs().stair(7)->look, StairLook::Locked);
  // What the player sees: the figure on the current stair, a cloud on a
  // locked one, a passed stair's door gone.
  EXPECT_TRUE(driver->find("#Stair_5")->find("Player")->activeSelf());
  EXPECT_TRUE(driver->find("#Stair_7")->find("Cloud")->activeSelf());
  // A passed stair's door still exists but is inactive, so find returns it. After the return to
  // the menu, Door_5 is not found at all, because the towers themselves are gone.
  EXPECT_FALSE(driver->find("#Door_4")->activeSelf());
  EXPECT_TRUE(driver->find("#Stair_4")->find("Shadow")->activeSelf());

  BackToMenu();
  EXPECT_FALSE(stairs().towersShown());
  EXPECT_EQ(driver->find("#Door_5"), nullptr);
}

TEST_F(PalaceTest, TheCameraGlidesToTheCurrentStairAndStaysInsideThePalace) {
  StartOnStair(7);
  // Taps the button itself rather than calling OpenStairs, whose extra 1.3 seconds would run past
  // the start of the glide.
  ASSERT_TRUE(driver->tap("#PlayButton"));
  ASSERT_TRUE(settle());
  const engine::Camera& camera = game().scene().camera();
  // Built at once, the camera at the palace's lower limit.
  EXPECT_FLOAT_EQ(camera.position().y, stairs().botBound);
  EXPECT_FLOAT_EQ(stairs().botBound, stairs().towers().front().botAnchor + 6);
  EXPECT_FALSE(stairs().cameraEnabled());
  // The camera aims at the stair's height but may not leave the palace's bounds, so the expected
  // end point is clamped in the same way.
  const float target =
      std::clamp(driver->find("#Stair_7")->worldPosition().y, stairs().botBound, stairs().topBound);
  // Lands inside the glide: the camera must have left the lower limit and not yet reached the
  // target. The further 0.5 seconds below take it to the end, where the camera is enabled.
  driver->tick(0.75 + 0.35);
  const float halfway = camera.position().y;
  EXPECT_GT(halfway, stairs().botBound);
  EXPECT_LT(halfway, target);
  driver->tick(0.5);
  EXPECT_TRUE(stairs().cameraEnabled());
  EXPECT_NEAR(camera.position().y, target, 1e-3);
  // A drag does not move it.
  ASSERT_TRUE(driver->drag("#Stair_7", "#Stair_5"));
  EXPECT_NEAR(camera.position().y, target, 1e-3);
}

TEST_F(PalaceTest, TheCurrentDoorOpensItsMapAtTheStairsPosition) {
  StartOnStair(7);
  OpenStairs();
  // Passed and locked doors take no touch.
  EXPECT_FALSE(driver->tap("#Door_6"));  // gone with its stair passed
  // The tap itself succeeds, since the locked door is there to be hit; what must not happen is a
  // map set-up or a change of screen.
  ASSERT_TRUE(driver->tap("#Door_8"));
  EXPECT_TRUE(map.setUps.empty());
  EXPECT_EQ(lm().loadingState(), LoadingState::StairsLoaded);

  ASSERT_TRUE(driver->tap("#Door_7")) << driver->lastError();
  // Checked before settle on purpose: the towers go as soon as the door is touched, not when the
  // fade ends.
  EXPECT_FALSE(stairs().towersShown());
  ASSERT_TRUE(settle());
  // Map set-ups count from zero, so stair 7 asks for map 6.
  ASSERT_EQ(map.setUps, std::vector<int>{6});
  EXPECT_EQ(lm().loadingState(), LoadingState::MapLoaded);
  // Tower number 2 holds stairs 5 to 9: stair 7 is its third.
  const auto stored = engine::parseRecord<PlayerProgress>(services.prefs.getString("ProgressData"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->CurrentTowerIndex, 1);
  // Also counted from zero: tower 1 begins at stair 5, and 7 - 5 = 2. The values are read back
  // from the prefs, which proves that the touch saved them and did not just change them in memory.
  EXPECT_EQ(stored->CurrentStairIndex, 2);
  EXPECT_EQ(stored->CurrentStairNumber, 7);
}

TEST_F(PalaceTest, InTheStairsTutorialTheDoorTouchAdvancesTheStep) {
  // Must be stored before the game starts, so that opening the stairs finds the tutorial in its
  // stairs phase at step 1.
  services.prefs.setString(TagsAndPrefs::TutorialProgressData,
                           R"({"is_complete":0,"tutorial_level":6,"tutorial_step":1})");
  StartOnStair(2);
  OpenStairs();
  ASSERT_EQ(lm().tutorialPhase, TutorialPhase::Stairs_01);
  ASSERT_EQ(game().tutorial().Step, 1);
  ASSERT_TRUE(driver->tap("#Door_2"));
  // The step moves on at the touch itself, before the fade; the door still opens its map
  // afterwards, index 1 for stair 2.
  EXPECT_EQ(game().tutorial().Step, 2);
  ASSERT_TRUE(settle());
  EXPECT_EQ(map.setUps, std::vector<int>{1});
}

TEST_F(PalaceTest, ADoorBeyondTheLastMapShowsTheMinistersDialogInstead) {
  StartOnStair(7);
  // With six maps the last index is 5, and stair 7 would need index 6. The door touch then has no
  // map to open and brings up the dialog.
  map.mapsCount = 6;
  OpenStairs();
  ASSERT_TRUE(driver->tap("#Door_7"));
  driver->tick(0.2);
  TutorialAndDialogManager& dialogs = game().tutorial();
  EXPECT_TRUE(dialogs.dialogBox().open());
  EXPECT_EQ(dialogs.dialogBox().speaker(), Speakers::Minister_Excited);
  EXPECT_TRUE(dialogs.dialogIsNotForTutorials);
  EXPECT_EQ(driver->find("#DialogName")->text()->text, "وزیر بدجنس");
  EXPECT_EQ(driver->find("#DialogText")->text()->text, EndStairPopup::kLastStairText);
  EXPECT_TRUE(map.setUps.empty());
  EXPECT_EQ(lm().loadingState(), LoadingState::StairsLoaded);
  ASSERT_TRUE(driver->tap("#DialogContinue"));
  driver->tick(1.1);
  EXPECT_FALSE(dialogs.dialogBox().open());
  EXPECT_TRUE(dialogs.readyForNext);
}

TEST_F(PalaceTest, TheRatingPromptFirstTimeThenEveryFourthRequestUntilThePlayerVotes) {
  StartOnStair(11);
  // The popup outlives the visits: the same object is read after each return to the menu, and its
  // count of requests runs on across them.
  UIVotePopup& vote = stairs().votePopup();
  // Visit k of the stairs screen at stair 11: shown on visits 1, 5 and 9.
  const std::vector<bool> expected = {true, false, false, false, true, false, false, false, true};
  for (std::size_t visit = 0; visit < expected.size(); ++visit) {
    SCOPED_TRACE(visit + 1);
    OpenStairs();
    EXPECT_EQ(vote.open(), expected[visit]);
    if (vote.open()) {
      ASSERT_TRUE(driver->tap("#VoteLater"));
      driver->tick(0.5);
      EXPECT_FALSE(vote.open());
    }
    BackToMenu();
  }
  // Rating: stored at once, the store's rating page asked, the prompt open.
  stairs().votePopup().ShowVotePopup();
  // The nine visits made nine requests. The call above is the tenth and these three are numbers 11
  // to 13, and 13 is the next that opens the prompt after 1, 5 and 9.
  for (int i = 0; i < 3; ++i) stairs().votePopup().ShowVotePopup();
  driver->tick(0.5);
  ASSERT_TRUE(vote.open());
  ASSERT_TRUE(driver->tap("#VoteRate"));
  EXPECT_EQ(services.prefs.getInt(TagsAndPrefs::ThePlayerVoted), 1);
  ASSERT_EQ(services.device.opened.size(), 1u);
  EXPECT_EQ(services.device.opened[0].url, "bazaar://details?id=com.Brantel.Kalvor");
  EXPECT_EQ(services.device.opened[0].action, engine::LinkAction::Edit);
  EXPECT_EQ(services.device.opened[0].package, "com.farsitel.bazaar");
  // Rating does not close the prompt; the player still has to dismiss it with the other button.
  EXPECT_TRUE(vote.open());
  ASSERT_TRUE(driver->tap("#VoteLater"));
  driver->tick(0.5);
  // Once voted, never again.
  const int before = vote.stairAttemptNumber;
  BackToMenu();
  OpenStairs();
  // An unchanged count shows that, after the vote, the visit is not even counted as a request,
  // rather than merely falling on one that stays hidden.
  EXPECT_EQ(vote.stairAttemptNumber, before);
  EXPECT_FALSE(vote.open());
}

TEST_F(PalaceTest, OnlyTheRatingStairsAskForThePrompt) {
  for (int stair : {8, 11, 12, 15}) {
    SCOPED_TRACE(stair);
    // The prefs are shared by the four games of this loop, so a stored vote must not carry over
    // and silence the prompt.
    services.prefs.deleteKey(TagsAndPrefs::ThePlayerVoted);
    StartOnStair(stair);
    OpenStairs();
    EXPECT_EQ(stairs().votePopup().open(), stair != 12);
    // Ends this game before the next round rewrites the records. Each round expects the prompt on
    // its first request, so the request count has to start afresh with the new game.
    driver.reset();
  }
}

TEST_F(PalaceTest, IncreasingTheStairMovesIntoTheNextTowerAndSaves) {
  StartOnStair(4);
  PlayerProgress& p = progress();
  // The stairs screen is not opened in this test, so the three counters are set by hand to the
  // last stair of tower 0: index 3 of its four.
  p.CurrentTowerIndex = 0;
  p.CurrentStairIndex = 3;
  p.CurrentStairNumber = 4;
  stairs().IncreaseCurrentStair();
  EXPECT_EQ(p.CurrentStairNumber, 5);
  EXPECT_EQ(p.CurrentTowerIndex, 1);
  EXPECT_EQ(p.CurrentStairIndex, 0);
  stairs().IncreaseCurrentStair();
  EXPECT_EQ(p.CurrentStairIndex, 1);
  const auto& events = services.analytics.events;
  ASSERT_GE(events.size(), 2u);
  // The event names the stair being left, not the one reached: going from 4 to 5 logs 0004, and
  // from 5 to 6 logs 0005.
  EXPECT_EQ(events[events.size() - 2].ids.at(0), "Finished_Maps:0004");
  EXPECT_EQ(events.back().ids.at(0), "Finished_Maps:0005");
  const auto stored = engine::parseRecord<PlayerProgress>(services.prefs.getString("ProgressData"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->CurrentStairNumber, 6);
  EXPECT_EQ(stored->CurrentTowerIndex, 1);
}

TEST_F(PalaceTest, CorrectPlayerStarsLowersStairsAndSetsTheStarBalance) {
  Start({Map(1, 9, 4, true), Map(2, 5, 7, true), Map(3, 9, 2, false)},
        {Entry(1, 9, 6), Entry(2, 5, 5), Entry(3, 9, 2)});
  // Each stair ends with the smaller of its own claimed stars and its map's: 6 against 4 becomes
  // 4, 5 against 7 stays 5, and 2 against 2 stays 2. The Star item is then set to the sum of the
  // corrected entries, 11.
  stairs().CorrectPlayerStars();
  const auto& entries = progress().StairsProgressDatas;
  EXPECT_EQ(entries[0].ClaimedStar, 4);  // lowered to the map's
  EXPECT_EQ(entries[1].ClaimedStar, 5);  // below the map's: kept
  EXPECT_EQ(entries[2].ClaimedStar, 2);
  EXPECT_EQ(AssetFinder::FindPlayerItemByName(TagsAndPrefs::Star)->Quantity, 4 + 5 + 2);
}

TEST_F(PalaceTest, AnUnreadableMapRecordStartsFromTheFirstStair) {
  // Written directly because Start would store a valid record. The player falls back to stair 1,
  // and the unreadable text must survive, so loading may not write an empty record over it.
  services.prefs.setString(TagsAndPrefs::MapData, "{not json");
  driver = std::make_unique<GameDriver>(services);
  ASSERT_TRUE(driver->reachMainMenu());
  OpenStairs();
  EXPECT_EQ(stairs().stair(1)->look, StairLook::Current);
  EXPECT_EQ(services.prefs.getString(TagsAndPrefs::MapData), "{not json");  // kept as it was
}

// ---- the enter-puzzle popup

class EnterPuzzleTest : public PalaceTest {
 protected:
  void Open(PuzzleType type, int mapId) {
    // The popup is given pointers to the fixture's members, so they have to stay alive while it is
    // open, and on into the level load, where loadedPoint still refers to details.
    details.puzzleType = type;
    details.levelNumber = 12;
    information.mapId = mapId;
    game().popupManager().ShowEnterPuzzlePopup({&details, &information});
    driver->tick(1.0);
  }
  PointDetails details;
  PointInformation information;
};

TEST_F(EnterPuzzleTest, AShutDoorTellsTheMissingStarsAndSendsThePieceBack) {
  // The map has 3 claimed stars and requires 4, so the text asks for 4 - 3 = 1 more.
  Start({Map(3, 9, 3, false, 4)}, {Entry(3, 9, 3)});
  Open(PuzzleType::VocabDoor, 3);
  EnterPuzzlePopup& popup = game().palace().enterPuzzle();
  ASSERT_TRUE(popup.open());
  EXPECT_TRUE(game().popupManager().IsAnyPopupActive());
  EXPECT_EQ(driver->find("#DoorText")->text()->text,
            "برای باز شدن درب \n به <sprite name=\"Star\"> ۱ دیگر نیاز دارید");
  EXPECT_FALSE(driver->find("#EnterPuzzleButton")->activeSelf());
  EXPECT_TRUE(popup.sendBack());
  ASSERT_TRUE(driver->tap("#CloseEnterPuzzle"));
  // The piece goes back when the popup is closed, not when it opens, and exactly once.
  EXPECT_EQ(map.sentBack, 1);
  driver->tick(0.5);
  EXPECT_FALSE(popup.open());
  EXPECT_FALSE(game().popupManager().IsAnyPopupActive());
  EXPECT_FALSE(driver->find("#DoorText")->activeSelf());
}

TEST_F(EnterPuzzleTest, DoorStatusByTheStoredMap) {
  Start({Map(3, 9, 3, false, 4), Map(4, 9, 4, false, 4), Map(5, 9, 6, false, 4)}, {});
  EnterPuzzlePopup& popup = game().palace().enterPuzzle();
  // The door opens once the claimed stars reach the required 4: 3 is too few, 4 is just enough and
  // 6 is more than enough. Map 9 is not stored, and its door counts as shut.
  const std::vector<std::pair<int, bool>> cases = {{3, false}, {4, true}, {5, true}, {9, false}};
  for (auto [mapId, open] : cases) EXPECT_EQ(popup.CheckDoorStatus(mapId), open) << mapId;
}

TEST_F(EnterPuzzleTest, AnOpenDoorAndEveryPuzzleOfferTheEnterButton) {
  // Exactly as many stars as required, so the door is open and gets the same enter button and
  // invitation as the other puzzle types.
  Start({Map(3, 9, 4, false, 4)}, {});
  for (PuzzleType type : {PuzzleType::VocabDoor, PuzzleType::VocabPass, PuzzleType::Wakpad,
                          PuzzleType::Suduko, PuzzleType::ThreeLetter}) {
    SCOPED_TRACE(static_cast<int>(type));
    Open(type, 3);
    EXPECT_TRUE(driver->find("#EnterPuzzleButton")->activeSelf());
    EXPECT_EQ(driver->find("#PuzzleLevel")->text()->text, "مرحلهٔ ۱۲");
    EXPECT_EQ(driver->find("#PuzzleInvitation")->text()->text,
              EnterPuzzlePopup::InvitationText(type));
    EXPECT_FALSE(driver->find("#DoorText")->activeSelf());
    ASSERT_TRUE(driver->tap("#CloseEnterPuzzle"));
    driver->tick(0.5);
  }
  // Closing the popup of a puzzle the player could have entered sends no piece back.
  EXPECT_EQ(map.sentBack, 0);
  Open(PuzzleType::VocabDoor, 3);
  ASSERT_TRUE(driver->tap("#EnterPuzzleButton"));
  // Compares addresses, not contents: the level manager must have been handed the very point the
  // popup was opened with.
  EXPECT_EQ(lm().loadedPoint.pointDetails, &details);
  ASSERT_TRUE(settle());
  EXPECT_EQ(lm().loadingState(), LoadingState::MiniGameLoaded);
  EXPECT_FALSE(game().palace().enterPuzzle().open());
}

}  // namespace
}  // namespace kalvor

namespace kalvor {
namespace {

TEST(StairJumpTest, RecordsTheStarTotalOfTheStairsDesign) {
  TestServices services;
  services.prefs.setInt(TagsAndPrefs::IntroPlayed, 1);
  GameOptions options = GameDriver::quickOptions();
  // Makes the stair test panel available, whose buttons are tapped below.
  options.debugPanels = true;
  GameDriver driver(services, options);
  ASSERT_TRUE(driver.reachMainMenu());
  ASSERT_TRUE(driver.tap("#StairTestButton")) << driver.lastError();
  driver.tick(0.5);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(driver.tap("#StairTestPlus")) << driver.lastError();
  ASSERT_TRUE(driver.tap("#StairTestGo")) << driver.lastError();
  const auto* board = dynamic_cast<const MapController*>(driver.game().references().mapController);
  ASSERT_NE(board, nullptr);
  // Maps are indexed from zero, so entry 2 is the design of stair 3, the stair reached by the two
  // taps on plus.
  const int expected = MapController::CountStars(board->mapsAndStairs.maps[2]).maxStars;
  // Without stars in the design, a recorded total of 0 would match and the test would prove
  // nothing.
  ASSERT_GT(expected, 0);
  const ProgressData& progress = driver.game().progress();
  EXPECT_EQ(progress.playerProgress.CurrentStairNumber, 3);
  // Guards against a missing entry: the loop would then compare nothing and the test would pass.
  bool found = false;
  for (const auto& s : progress.playerProgress.StairsProgressDatas)
    if (s.StairNumber == 3) {
      found = true;
      EXPECT_EQ(s.TotalStar, expected) << "the design's weights, though stair 3 was never played";
    }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace kalvor
