// The VocabPass board on simulated time, driven through the screen as a
// player would: columns dragged onto the centre line, hint buttons tapped,
// the victory popup run to its end and the way back to the map.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/scene_driver.h"
#include "engine/utf8.h"
#include "game/content/level_content_manager.h"
#include "game/core/flow_interfaces.h"
#include "game/core/level_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/minigames/vocabpass/vocab_pass_controller.h"
#include "game/minigames/vocabpass/vocab_pass_hint_manager.h"
#include "game/minigames/vocabpass/vp_hint_scroll_manager.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/progress_data.h"
#include "game/shell/popup_manager.h"
#include "game/testing/flow_stand_ins.h"
#include "game/testing/game_driver.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor {
namespace {

VocabDB::Vocabulary word(const char* vocab, const char* clue) {
  return {vocab, clue, VocabDifficulty::Easy};
}

// Six three-letter words: three are needed.
VocabPassData::Content testLevel(int id) {
  VocabPassData::Content level;
  level.levelID = id;
  level.vocabLength = 3;
  level.withDescription = true;
  level.possibleVocabs = {word("باغ", "زمینی پر از درخت"),
                          word("بار", "آنچه حمل می‌شود"),
                          word("ماه", "همدم شب"),
                          word("سال", "دوازده ماه"),
                          word("راه", "مسیر"),
                          word("بال", "عضو پرواز")};
  return level;
}

// `count` made-up three-letter words (distinct, each with a clue) of one quantity class.
VocabPassData::Content sizedLevel(int id, int count, VocabPassData::Quantity quantity) {
  static const char* const kLetters[] = {"ب", "ت", "س", "د", "ر", "م", "ن", "ل"};
  VocabPassData::Content level;
  level.levelID = id;
  level.vocabLength = 3;
  level.withDescription = true;
  level.quantity = quantity;
  for (int i = 0; i < count; ++i) {
    const std::string text = std::string(kLetters[i % 8]) + "ا" + kLetters[(i / 8) % 8];
    level.possibleVocabs.push_back({text, "نشانهٔ " + text, VocabDifficulty::Easy});
  }
  return level;
}

class VocabPassTest : public ::testing::Test {
 protected:
  void SetUp() override { startGame(); }

  void startGame(int tutorialLevel = 15) {
    services.storePastTheIntro(tutorialLevel);
    driver.reset();
    driver = std::make_unique<GameDriver>(services, GameDriver::contentOptions(KALVOR_CONTENT_DIR));
    fingers = std::make_unique<engine::SceneDriver>(driver->scene());
    ASSERT_TRUE(driver->reachMainMenu());
    game().content().vocabPassData.randomLevels = {testLevel(0), testLevel(1)};
    map = MapStandIn{};
    map.levelManager = &game().levelManager();
    game().references().mapController = &map;
    details.puzzleType = PuzzleType::VocabPass;
    details.randomContent = true;
    details.description = true;
    details.puzzleLength = PuzzleLength::Length3;
    details.levelNumber = 12;
    info.mapId = 1;
    info.pointId = 5;
  }

  Game& game() { return driver->game(); }
  LevelManager& lm() { return game().levelManager(); }
  VocabPassController* board() {
    return dynamic_cast<VocabPassController*>(lm().board(PuzzleType::VocabPass));
  }

  // Enters the point and waits until the machine is ready to play.
  void enter() {
    lm().LoadVocabPass({&details, &info});
    ASSERT_TRUE(driver->runUntil([this] { return board() != nullptr; }));
    ASSERT_TRUE(driver->runUntil([this] {
      VocabPassController* b = board();
      if (!b->hintManager->loaded || b->scroll_Managers.empty()) return false;
      for (auto& c : b->scroll_Managers)
        if (!c->columnInitilized || !c->isInSnapPoint) return false;
      return true;
    }));
    driver->tick(1.2);  // the row is ready and has moved on
  }

  void coins(int amount) {
    auto* coin = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Coin);
    ASSERT_NE(coin, nullptr);
    const int delta = amount - coin->Quantity;
    if (delta > 0) ItemManager::Increase(coin->PlayerAsset, delta, ItemManager::kTestSource);
    if (delta < 0) ItemManager::Decrease(coin->PlayerAsset, -delta, ItemManager::kTestSource);
  }
  int balance(std::string_view name) { return AssetFinder::FindPlayerItemByName(name)->Quantity; }

  // A finger drag on column k from its centre by dy canvas units.
  void dragColumn(int k, float dy) {
    engine::Node* column = driver->find("#VpColumn" + std::to_string(k));
    ASSERT_NE(column, nullptr);
    const engine::Vec2 from = column->canvasRect().center();
    fingers->dragBetween(from, {from.x, from.y + dy});
    while (fingers->beforeFrame()) game().step(engine::kFrame60);
    game().step(engine::kFrame60);
  }

  // Drags the columns, one drag each, until the letters of `text` sit on the
  // centre line. The columns are taken in an order whose in-between lines
  // spell no other answer, so only the aimed word can be found.
  void lineUp(const std::string& text) {
    const auto letters = engine::utf8::letterTexts(text);
    VocabPassController& b = *board();
    const int n = static_cast<int>(letters.size());
    std::vector<int> target(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
      target[static_cast<std::size_t>(k)] =
          b.scroll_Managers[static_cast<std::size_t>(k)]->GetTileIndexPosByCharacter(
              letters[static_cast<std::size_t>(k)]);
      ASSERT_GE(target[static_cast<std::size_t>(k)], 0) << text;
    }
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) order[static_cast<std::size_t>(k)] = k;
    auto lineAfter = [&](const std::vector<int>& o, int steps) {
      std::vector<int> at;
      for (auto& c : b.scroll_Managers) at.push_back(c->nearestLetterIndex());
      for (int i = 0; i < steps; ++i)
        at[static_cast<std::size_t>(o[static_cast<std::size_t>(i)])] =
            target[static_cast<std::size_t>(o[static_cast<std::size_t>(i)])];
      std::string w;
      for (int k = 0; k < n; ++k)
        w += b.scroll_Managers[static_cast<std::size_t>(k)]
                 ->tiles[static_cast<std::size_t>(at[static_cast<std::size_t>(k)])]
                 .letterText;
      return w;
    };
    auto safe = [&](const std::vector<int>& o) {
      for (int i = 0; i < n - 1; ++i) {
        const std::string w = lineAfter(o, i + 1);
        if (w != text && std::find(b.answers.begin(), b.answers.end(), w) != b.answers.end())
          return false;
      }
      return true;
    };
    while (!safe(order) && std::next_permutation(order.begin(), order.end())) {
    }
    for (int k : order) {
      Scroll_Manager& column = *b.scroll_Managers[static_cast<std::size_t>(k)];
      const int want = target[static_cast<std::size_t>(k)];
      if (column.nearestLetterIndex() == want) continue;
      dragColumn(k, column.SnappedOffset(want) - column.offset());
      driver->tick(0.4);
      ASSERT_EQ(column.nearestLetterIndex(), want) << text << " column " << k;
    }
    driver->tick(0.3);
  }

  std::string shownAnswer() {
    return board()->vpHintScrollManager->GetActiveHintBox()->reservedAnswer;
  }

  TestServices services{7};
  std::unique_ptr<GameDriver> driver;
  std::unique_ptr<engine::SceneDriver> fingers;
  MapStandIn map;
  PointDetails details;
  PointInformation info;
};

TEST_F(VocabPassTest, ColumnsHoldEachLetterOfTheirPositionOnceAndReadRightToLeft) {
  details.description = false;
  enter();
  VocabPassController& b = *board();
  ASSERT_EQ(b.scroll_Managers.size(), 3u);
  const std::vector<std::vector<std::string>> expected = {
      {"ب", "م", "س", "ر"}, {"ا"}, {"غ", "ر", "ه", "ل"}};
  for (std::size_t k = 0; k < 3; ++k) {
    std::vector<std::string> letters;
    for (const VP_Tile& t : b.scroll_Managers[k]->tiles) letters.push_back(t.letterText);
    std::vector<std::string> sorted = letters, want = expected[k];
    std::sort(sorted.begin(), sorted.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(sorted, want) << "column " << k;
  }
  // The one-letter column always shows its letter.
  EXPECT_EQ(b.scroll_Managers[1]->nearestLetterIndex(), 0);
  // Column 0 (the first letter) is the rightmost on screen.
  EXPECT_GT(driver->find("#VpColumn0")->worldPosition().x,
            driver->find("#VpColumn2")->worldPosition().x);
  // The start row never spells an answer: nothing was found before a move.
  EXPECT_TRUE(b.foundBefore.empty());
  EXPECT_EQ(b.answerNeedToPassLevel, 3);
}

TEST_F(VocabPassTest, WithoutCluesAnyAnswerCountsAndAFoundWordOnlyOnce) {
  details.description = false;
  enter();
  VocabPassController& b = *board();
  ASSERT_EQ(b.answerNeedToPassLevel, 3);
  lineUp("سال");
  EXPECT_EQ(b.answerNeedToPassLevel, 2);
  EXPECT_EQ(b.foundBefore, std::vector<std::string>{"سال"});
  driver->tick(1.6);  // the columns unlock
  lineUp("راه");
  EXPECT_EQ(b.answerNeedToPassLevel, 1);
  driver->tick(1.6);
  // Lining up a found word again counts nothing.
  lineUp("سال");
  EXPECT_EQ(b.answerNeedToPassLevel, 1);
  EXPECT_EQ(b.foundBefore.size(), 2u);
  EXPECT_EQ(b.remainingText()->text()->text, "کلمه‌های باقی‌مانده: ۱");
}

TEST_F(VocabPassTest, WithCluesOnlyTheShownCluesWordCounts) {
  enter();
  VocabPassController& b = *board();
  const std::string shown = shownAnswer();
  EXPECT_EQ(shown, "باغ");
  lineUp("بار");  // the answer of another clue
  EXPECT_EQ(b.answerNeedToPassLevel, 3);
  EXPECT_TRUE(b.foundBefore.empty());
  // Showing that clue checks the line at once and counts it.
  ASSERT_TRUE(driver->tap("#VpNextBox"));
  EXPECT_EQ(shownAnswer(), "بار");
  EXPECT_EQ(b.answerNeedToPassLevel, 2);
  EXPECT_EQ(b.foundBefore, std::vector<std::string>{"بار"});
}

TEST_F(VocabPassTest, TheRequiredWordsWinOneStarTheCoinsOnceAndTheMap) {
  details.description = false;
  details.puzzleDifficulty = PuzzleDifficulty::Normal;
  for (auto& level : game().content().vocabPassData.randomLevels)
    level.difficulty = VocabPassData::Difficulty::Normal;
  enter();
  const int stars = balance(TagsAndPrefs::Star);
  const int money = balance(TagsAndPrefs::Coin);
  for (const char* w : {"باغ", "ماه", "بال"}) {
    lineUp(w);
    driver->tick(1.6);
  }
  EXPECT_TRUE(board()->hasWon());
  EXPECT_EQ(balance(TagsAndPrefs::Star), stars + 1);
  // The back key cannot leave between the star and the coins.
  driver->back();
  EXPECT_FALSE(game().popupManager().IsOpen(game().popupManager().exitMiniGamePopup()));
  EXPECT_EQ(map.wins, (std::vector<std::vector<int>>{{1, 0, 1}}));
  bool complete = false;
  for (const auto& e : services.analytics.events)
    if (e.kind == "progression" && e.status == "Complete")
      complete =
          e.ids == std::vector<std::string>{
                       "Map", "0001",
                       "Level_0012_Id_" + std::string(details.levelId == 0 ? "0000" : "0001")};
  EXPECT_TRUE(complete);
  // The popup opens after the columns left, pays 3 x 8 coins and returns to the map.
  ASSERT_TRUE(
      driver->runUntil([this] { return driver->find("#OneStarBox")->activeInHierarchy(); }, 5));
  ASSERT_TRUE(driver->runUntil(
      [this] { return lm().loadingState() == LoadingState::MapLoaded && lm().fadesRunning() == 0; },
      20));
  EXPECT_EQ(balance(TagsAndPrefs::Coin), money + 24);
  EXPECT_EQ(map.setUps.size(), 1u);
  // A second result call while nothing is open pays again only for a new win;
  // a duplicate call during one is ignored (see the popup test).
  driver->tick(2);
  EXPECT_EQ(balance(TagsAndPrefs::Coin), money + 24);
  EXPECT_EQ(balance(TagsAndPrefs::Star), stars + 1);
}

// The coins and the letter they buy are one commit: a store that refuses it
// keeps both, and the letter does not show.
TEST_F(VocabPassTest, ARefusedLetterHintSpendsNothingAndShowsNothing) {
  enter();
  coins(125);
  VocabPassController& b = *board();
  services.prefs.refuseGroups(true);
  ASSERT_TRUE(driver->tap("#VpLetterHint"));
  EXPECT_EQ(b.hintManager->hintsData().TotalUsedHintsLetter, 0);
  EXPECT_TRUE(b.hintManager->hintsData().UsedHintIndexes.empty());
  EXPECT_EQ(balance(TagsAndPrefs::Coin), 125);
  services.prefs.refuseGroups(false);
  driver->tick(1.6);
  ASSERT_TRUE(driver->tap("#VpLetterHint"));
  EXPECT_EQ(b.hintManager->hintsData().TotalUsedHintsLetter, 1);
  EXPECT_EQ(balance(TagsAndPrefs::Coin), 0);
}

TEST_F(VocabPassTest, LetterHintsRevealDistinctLettersThenFindTheWord) {
  enter();
  coins(3 * 125);
  VocabPassController& b = *board();
  const std::string target = shownAnswer();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(driver->tap("#VpLetterHint"));
  const auto& hints = b.hintManager->hintsData();
  ASSERT_EQ(hints.TotalUsedHintsLetter, 3);
  EXPECT_EQ(balance(TagsAndPrefs::Coin), 0);
  // The third letter found the word: all positions are held, once each.
  auto positions = hints.UsedHintIndexes.at(target);
  std::sort(positions.begin(), positions.end());
  EXPECT_EQ(positions, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(b.foundBefore, std::vector<std::string>{target});
  bool hinted = false;
  for (const auto& e : services.analytics.events)
    hinted |= e.kind == "design" && !e.ids.empty() &&
              e.ids[0].rfind("Hint_VocabPass:Level_0012_Id_", 0) == 0;
  EXPECT_TRUE(hinted);
  // With no coins left the hint is refused and nothing is spent.
  driver->tick(1.6);
  ASSERT_TRUE(driver->tap("#VpLetterHint"));
  EXPECT_EQ(b.hintManager->hintsData().TotalUsedHintsLetter, 3);
  EXPECT_EQ(balance(TagsAndPrefs::Coin), 0);
  // The map's coin offer says where coins come from.
  EXPECT_TRUE(driver->runUntil(
      [this] {
        return driver->find("#CoinRefillPopup") &&
               driver->find("#CoinRefillPopup")->activeInHierarchy();
      },
      2));
}

TEST_F(VocabPassTest, TheWordHintIsFreeAndFindsTheWord) {
  enter();
  coins(0);
  ASSERT_TRUE(driver->tap("#VpWordHint"));
  VocabPassController& b = *board();
  EXPECT_EQ(b.foundBefore.size(), 1u);
  EXPECT_EQ(b.hintManager->hintsData().TotalUsedHintsVocab, 1);
  EXPECT_EQ(balance(TagsAndPrefs::Coin), 0);
}

TEST_F(VocabPassTest, LeavingHalfWayResumesFoundWordsAndRevealedLetters) {
  enter();
  coins(125);
  const std::string first = shownAnswer();
  lineUp(first);
  driver->tick(1.6);
  const std::string second = shownAnswer();
  ASSERT_NE(second, first);
  ASSERT_TRUE(driver->tap("#VpLetterHint"));
  const auto revealed = board()->hintManager->hintsData().UsedHintIndexes.at(second);
  const int level = details.levelId;
  lm().LoadMapScene();
  ASSERT_TRUE(driver->runUntil([this] { return lm().fadesRunning() == 0 && !board(); }));
  // A restart on the same store, then the same point again.
  startGame();
  enter();
  VocabPassController& b = *board();
  EXPECT_EQ(details.levelId, level);
  EXPECT_EQ(b.foundBefore, std::vector<std::string>{first});
  EXPECT_EQ(b.answerNeedToPassLevel, 2);
  EXPECT_TRUE(b.vpHintScrollManager->GetSolvedHintBox(first)->solved);
  const VP_HintBox* box = b.vpHintScrollManager->GetSolvedHintBox(second);
  EXPECT_FALSE(box->solved);
  EXPECT_TRUE(box->hintTiles[static_cast<std::size_t>(revealed[0])].revealed);
  EXPECT_EQ(b.hintManager->hintsData().UsedHintIndexes.at(second), revealed);
}

TEST_F(VocabPassTest, TheShownClueIsCentredFromTheMomentTheBoardOpens) {
  lm().LoadVocabPass({&details, &info});
  ASSERT_TRUE(driver->runUntil([this] { return board() != nullptr; }));
  float farthest = 0;
  ASSERT_TRUE(driver->runUntil([&] {
    VP_Hint_ScrollManager& row = *board()->vpHintScrollManager;
    farthest = std::max(farthest, std::fabs(row.offset() - row.snapPoint));
    return board()->hintManager->loaded && row._rowInitialized;
  }));
  EXPECT_LT(farthest, 1.f);
  // The box's centre is the canvas centre: nothing of its clue is cut off.
  const engine::Node* box = board()->vpHintScrollManager->GetActiveHintBox()->node.get();
  EXPECT_NEAR(box->canvasRect().center().x, 540.f, 1.f);
}

TEST_F(VocabPassTest, LeavingHalfWayResumesTheShownClueCentred) {
  enter();
  ASSERT_TRUE(driver->tap("#VpNextBox"));
  ASSERT_TRUE(driver->tap("#VpNextBox"));
  const std::string shown = shownAnswer();
  ASSERT_NE(shown, "باغ");
  lm().LoadMapScene();
  ASSERT_TRUE(driver->runUntil([this] { return lm().fadesRunning() == 0 && !board(); }));
  startGame();
  enter();
  VP_Hint_ScrollManager& row = *board()->vpHintScrollManager;
  EXPECT_EQ(shownAnswer(), shown);
  // The row stands on that box: its clue is the one under the centre mark.
  const int index = row.GetActiveHintBoxIndex();
  EXPECT_NEAR(row.offset(), -static_cast<float>(index) * VP_Hint_ScrollManager::kBoxPitch, 1);
  // A clue that was found since is not shown again: the row moves on.
  lineUp(shown);
  driver->tick(1.6);
  EXPECT_NE(shownAnswer(), shown);
}

TEST_F(VocabPassTest, ARecordOfAVanishedLevelStartsAfreshAndTheNextEntryResumes) {
  // The stored record names level 9, which the content no longer has.
  services.prefs.setString(TagsAndPrefs::VpUsedHintsData,
                           "[{\"MapId\":1,\"PointId\":5,\"LevelID\":9,\"TotalUsedHintsLetter\":2,"
                           "\"TotalUsedHintsVocab\":1,\"UsedHintIndexes\":{\"قلم\":[0,1,2]},"
                           "\"FoundVocabs\":[\"قلم\",\"باغ\",\"ماه\",\"سال\"]}]");
  enter();
  VocabPassController& b = *board();
  EXPECT_FALSE(b.hasWon());
  EXPECT_TRUE(b.foundBefore.empty());
  EXPECT_EQ(b.answerNeedToPassLevel, 3);
  const int chosen = details.levelId;
  ProgressData& progress = game().progress();
  const VP_UsedHintsData& stored = progress.LoadVpUsedHintsData();
  EXPECT_EQ(stored.LevelID, chosen);
  EXPECT_TRUE(stored.FoundVocabs.empty());
  EXPECT_TRUE(stored.UsedHintIndexes.empty());
  lm().LoadMapScene();
  ASSERT_TRUE(driver->runUntil([this] { return lm().fadesRunning() == 0 && !board(); }));
  for (int i = 0; i < 3; ++i) {
    details.levelId = 99;
    enter();
    EXPECT_EQ(details.levelId, chosen);
    lm().LoadMapScene();
    ASSERT_TRUE(driver->runUntil([this] { return lm().fadesRunning() == 0 && !board(); }));
  }
}

TEST_F(VocabPassTest, SavedWordsThatNoLongerFitAreDroppedWithoutACrash) {
  services.prefs.setString(
      TagsAndPrefs::VpUsedHintsData,
      "[{\"MapId\":1,\"PointId\":5,\"LevelID\":0,\"UsedHintIndexes\":{\"باغ\":[1,7,1,3],"
      "\"قلم\":[0]},\"FoundVocabs\":[\"قلم\",\"ماه\",\"ماه\"]}]");
  game().content().vocabPassData.randomLevels = {testLevel(0)};
  enter();
  VocabPassController& b = *board();
  EXPECT_EQ(b.foundBefore, std::vector<std::string>{"ماه"});
  EXPECT_EQ(b.answerNeedToPassLevel, 2);
  const auto& hints = b.hintManager->hintsData();
  EXPECT_EQ(hints.UsedHintIndexes.size(), 1u);
  EXPECT_EQ(hints.UsedHintIndexes.at("باغ"), std::vector<int>{1});
}

TEST_F(VocabPassTest, TheWordsNeededAreHalfTheLevelBoundedByItsQuantity) {
  using Q = VocabPassData::Quantity;
  struct Case {
    int words;
    Q quantity;
    int needed;
  };
  const Case cases[] = {
      {2, Q::_3_UpTo_6, 2},  // below the floor of 3: both, as three could never be found
      {4, Q::_3_UpTo_6, 3},    {9, Q::_7_UpTo_10, 4},    {16, Q::_3_UpTo_6, 6},
      {22, Q::_7_UpTo_10, 10}, {40, Q::_11_UpTO_15, 15}, {40, Q::MoreThan_16, 20},
  };
  int point = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.words) + " words of class " +
                 std::to_string(static_cast<int>(c.quantity)));
    game().content().vocabPassData.randomLevels = {sizedLevel(0, c.words, c.quantity)};
    details.quantity = static_cast<VocabPassQuantity>(c.quantity);
    info.pointId = ++point;
    enter();
    VocabPassController& b = *board();
    ASSERT_EQ(b.vocabPassData.possibleVocabs.size(), static_cast<std::size_t>(c.words));
    EXPECT_EQ(b.rewardMultiplier, c.needed);
    // The columns may start on an answer, found at once.
    const int found = static_cast<int>(b.foundBefore.size());
    EXPECT_EQ(b.answerNeedToPassLevel + found, c.needed);
    EXPECT_EQ(static_cast<int>(b.answers.size()) + found, c.needed);  // with clues: the first ones
    lm().LoadMapScene();
    ASSERT_TRUE(driver->runUntil([this] { return lm().fadesRunning() == 0 && !board(); }));
  }
}

TEST_F(VocabPassTest, SavedWordsReachingTheTargetWinAtLoad) {
  services.prefs.setString(TagsAndPrefs::VpUsedHintsData,
                           "[{\"MapId\":1,\"PointId\":5,\"LevelID\":0,"
                           "\"FoundVocabs\":[\"باغ\",\"بار\",\"ماه\"]}]");
  game().content().vocabPassData.randomLevels = {testLevel(0)};
  lm().LoadVocabPass({&details, &info});
  ASSERT_TRUE(driver->runUntil([this] { return board() && board()->hasWon(); }, 6));
  EXPECT_EQ(map.wins.size(), 1u);
}

TEST_F(VocabPassTest, TheTutorialMissionStartsOnAWrongWordWithTheColumnsLocked) {
  startGame(static_cast<int>(TutorialPhase::VP_01));
  ASSERT_EQ(lm().tutorialPhase, TutorialPhase::VP_01);
  const int step = game().tutorial().Step;
  enter();
  VocabPassController& b = *board();
  EXPECT_EQ(game().tutorial().Step, step + 1);
  EXPECT_EQ(b.CurrentWord(), "ضاد");
  EXPECT_EQ(b.answers, (std::vector<std::string>{"شاد", "شام"}));
  EXPECT_EQ(b.answerNeedToPassLevel, 2);
  for (auto& column : b.scroll_Managers) EXPECT_FALSE(column->acceptsDrags());
  // The first-letter column holds ش and ض in that order, unshuffled.
  EXPECT_EQ(b.scroll_Managers[0]->tiles[0].letterText, "ش");
  EXPECT_EQ(b.scroll_Managers[0]->tiles[1].letterText, "ض");
  // The clue of the first word is shown.
  EXPECT_EQ(shownAnswer(), "شاد");
}

TEST(ScrollManagerTest, OffsetsByLetterCount) {
  const std::vector<std::pair<int, float>> table = {{2, 0.5f},  {3, 1.0f},  {7, 3.0f}, {12, 5.5f},
                                                    {13, 7.0f}, {14, 8.5f}, {1, 9.0f}, {15, 9.0f}};
  for (auto [letters, offset] : table) EXPECT_EQ(AlignmentForLetters(letters, 9.0f), offset);
}

TEST(ScrollManagerTest, ReleaseSnapsToTheNearestTileAndAnswerMovesReadAtOnce) {
  engine::Node column("Column");
  Scroll_Manager m(column, nullptr);
  m.tileSize = 92;
  m.tileSpacing = 8;
  for (const char* l : {"ا", "ب", "پ", "ت"}) m.AddTile(l, true);
  m.activeLettersCount = 4;
  m.firstTimeTileIndex = 1;
  m.InitialColumn();
  for (int i = 0; i < 30; ++i) m.Update(1.0f / 60);
  ASSERT_TRUE(m.columnInitilized);
  EXPECT_EQ(m.nearestLetterIndex(), 1);
  EXPECT_FLOAT_EQ(m.offset(), m.SnappedOffset(1));
  // A drag of 0.6 tiles upward brings the tile below nearer: position 0.
  m.StartDrag();
  m.Drag(60);
  m.Update(1.0f / 60);
  EXPECT_EQ(m.nearestLetterIndex(), 0);
  // Dragging far past the end stops at the last tile: no wrap-around.
  m.Drag(-5000);
  m.Update(1.0f / 60);
  EXPECT_EQ(m.nearestLetterIndex(), 3);
  EXPECT_FLOAT_EQ(m.offset(), m.SnappedOffset(3));
  // Half-way between two tiles the higher position wins.
  m.Drag(50);
  m.Update(1.0f / 60);
  EXPECT_EQ(m.nearestLetterIndex(), 3);
  m.EndDrag();
  for (int i = 0; i < 30; ++i) m.Update(1.0f / 60);
  EXPECT_TRUE(m.isInSnapPoint);
  EXPECT_FLOAT_EQ(m.offset(), m.SnappedOffset(3));
  m.MoveToAnswerPosition(2);
  EXPECT_EQ(m.nearestLetterIndex(), 2);
  EXPECT_EQ(m.CenterTile()->letterText, "پ");
  // Locked columns refuse drags.
  m.DisableEventTriggers();
  m.StartDrag();
  EXPECT_FALSE(m.dragging);
}

}  // namespace
}  // namespace kalvor
