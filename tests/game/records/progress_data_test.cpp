/*
 * Runs ProgressData over the fixture's memory prefs store, covering the stairs position and stars,
 * the hint entries per map point and the wakpad entries per map point. Cases pick a point with
 * loadPoint, load its entry, change it and save it, then compare the list in memory with the
 * stored JSON. Loading alone writes nothing, so a missing key marks the state before the first
 * save. Later loads take their data from the store again, which is why several cases put text into
 * prefs directly. Records that cannot be parsed are expected to survive under a second key.
 */
#include "game/records/progress_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/records_fixture.h"

namespace kalvor {
namespace {

class ProgressDataTest : public test_support::RecordsTest {
 protected:
  // Only the address of loaded is handed over here, and its two pointers are filled in the body
  // afterwards, so the point must be read when a method is called and not at construction.
  ProgressDataTest() : progress(&loaded) {
    loaded.pointDetails = &details;
    loaded.pointInformation = &information;
  }

  // Changes the pointed-to records in place, so progress meets the new point on its next call
  // without being bound again.
  void loadPoint(int mapId, int pointId, int levelId) {
    information.mapId = mapId;
    information.pointId = pointId;
    details.levelId = levelId;
  }

  // The declaration order matters: progress holds the address of loaded, which points at details
  // and information, so progress is built last and destroyed first.
  PointDetails details;
  PointInformation information;
  LoadedPoint loaded;
  ProgressData progress;
};

// Stair numbers start at 1 while both indexes start at 0, and loading an empty store does not
// write these defaults back.
TEST_F(ProgressDataTest, FreshStoreStandsOnTheFirstStair) {
  progress.LoadStairsProgressData();
  EXPECT_EQ(progress.playerProgress.CurrentStairNumber, 1);
  EXPECT_EQ(progress.playerProgress.CurrentTowerIndex, 0);
  EXPECT_EQ(progress.playerProgress.CurrentStairIndex, 0);
  EXPECT_TRUE(progress.playerProgress.StairsProgressDatas.empty());
  EXPECT_FALSE(prefs().hasKey(TagsAndPrefs::ProgressData));
}

TEST_F(ProgressDataTest, PositionChangesAreStoredAtOnce) {
  progress.LoadStairsProgressData();
  engine::log::Capture log;
  // The arguments are tower index, stair index and stair number; the log's "stair" is the number
  // 8, not the index 2.
  progress.SetTowerAndStairIndex(1, 2, 8);
  EXPECT_TRUE(log.contains("Change Tower And Stair to tower : 1 and stair : 8"));
  EXPECT_EQ(
      prefs().getString(TagsAndPrefs::ProgressData),
      R"({"StairsProgressDatas":[],"CurrentTowerIndex":1,"CurrentStairIndex":2,"CurrentStairNumber":8})");

  progress.playerProgress.CurrentStairNumber = 9;
  // Without arguments the current fields are stored as they stand, so the number 9 assigned
  // directly above reaches prefs. The second ProgressData reads it back with no point bound, since
  // stairs progress does not depend on one.
  progress.SetTowerAndStairIndex();
  EXPECT_TRUE(log.contains("Change Tower And Stair to tower : 1 and stair : 9"));
  ProgressData reloaded;
  reloaded.LoadStairsProgressData();
  EXPECT_EQ(reloaded.playerProgress.CurrentStairNumber, 9);
}

TEST_F(ProgressDataTest, StairTotalIsAddedOnceAndReplacedLater) {
  progress.LoadStairsProgressData();
  engine::log::Capture log;
  progress.SetStairTotalStar(1, 15);
  EXPECT_TRUE(log.contains("New Level"));
  EXPECT_FALSE(prefs().hasKey(TagsAndPrefs::ProgressData));  // stored with the next save
  progress.SetStairTotalStar(2, 6);
  // Stair 1 already has an entry, so its total goes from 15 to 12 in place and the list stays at
  // two entries in the order they were added.
  progress.SetStairTotalStar(1, 12);
  EXPECT_TRUE(log.contains("Old Level"));
  const auto& stairs = progress.playerProgress.StairsProgressDatas;
  ASSERT_EQ(stairs.size(), 2u);
  EXPECT_EQ(stairs[0].StairNumber, 1);
  EXPECT_EQ(stairs[0].TotalStar, 12);
  EXPECT_EQ(stairs[1].TotalStar, 6);
  progress.SaveStairsProgress();
  EXPECT_EQ(storedJson(TagsAndPrefs::ProgressData)["StairsProgressDatas"][0].dump(),
            R"({"StairNumber":1,"TotalStar":12,"ClaimedStar":0})");
}

struct StarCase {
  int claimed;
  int total;
  int gain;
  int expected;
};

class StairStarTest : public ProgressDataTest, public ::testing::WithParamInterface<StarCase> {};

// The test for a full stair looks at the stars claimed before the gain, not at the sum: 4 of 5
// plus 3 gives 7, while 7 of 5 plus 1 stays at 7. A stair with a total of 0 counts as full from
// the start.
TEST_P(StairStarTest, GainIsRefusedOnlyOnceTheStairIsFull) {
  const auto& c = GetParam();
  progress.LoadStairsProgressData();
  // The braces follow the field order StairNumber, TotalStar, ClaimedStar, the reverse of StarCase
  // for the last two. Stair 1 is the current stair after a fresh load, so the gain finds this
  // entry.
  progress.playerProgress.StairsProgressDatas = {{1, c.total, c.claimed}};
  engine::log::Capture log;
  progress.AddClaimedStarToStairsProgressData(c.gain);
  EXPECT_TRUE(log.contains("Try to find stair number 1"));
  EXPECT_EQ(progress.playerProgress.StairsProgressDatas[0].ClaimedStar, c.expected);
  // Nothing earlier in the case writes the record, so this also requires a save when the gain is
  // refused.
  EXPECT_EQ(storedJson(TagsAndPrefs::ProgressData)["StairsProgressDatas"][0]["ClaimedStar"],
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(Stars, StairStarTest,
                         ::testing::Values(StarCase{4, 5, 3, 7},  // may pass the total
                                           StarCase{7, 5, 1, 7},  // then refused
                                           StarCase{5, 5, 1, 5}, StarCase{0, 5, 1, 1},
                                           StarCase{0, 0, 1, 0}));

TEST_F(ProgressDataTest, StarsForAStairWithoutEntryAreNotAdded) {
  progress.LoadStairsProgressData();
  // The current stair is 1 but the only entry is for stair 2, so the gain must not fall through to
  // the first entry in the list.
  progress.playerProgress.StairsProgressDatas = {{2, 5, 0}};
  progress.AddClaimedStarToStairsProgressData(1);
  EXPECT_EQ(progress.playerProgress.StairsProgressDatas[0].ClaimedStar, 0);
}

TEST_F(ProgressDataTest, UnreadableStairsRecordIsKeptAndProgressStartsFresh) {
  // A string where a number belongs makes the record unreadable. Progress then starts at stair 1,
  // and once the next save has run the old text must be found under the ".unreadable" key instead
  // of being lost.
  prefs().setString(TagsAndPrefs::ProgressData, R"({"CurrentStairNumber":"three"})");
  progress.LoadStairsProgressData();
  EXPECT_EQ(progress.playerProgress.CurrentStairNumber, 1);
  progress.SetTowerAndStairIndex(0, 0, 1);
  EXPECT_EQ(prefs().getString("ProgressData.unreadable"), R"({"CurrentStairNumber":"three"})");
}

TEST_F(ProgressDataTest, EmptyHintStoreMeansNothingInProgress) {
  loadPoint(1, 3, 7);
  EXPECT_FALSE(progress.VpPointIsInProgress());
  EXPECT_TRUE(progress.GetVocabPassSolvedIDs().empty());
}

TEST_F(ProgressDataTest, NewHintEntryIsHeldInTheListAndStoredAtSave) {
  loadPoint(1, 3, 7);
  auto& entry = progress.LoadVpUsedHintsData();
  // The returned reference is the list element itself, so edits through it change the list
  // directly and need no copying back.
  EXPECT_EQ(&entry, &progress.VpUsedHintsDatas.back());
  EXPECT_EQ(entry.MapId, 1);
  EXPECT_EQ(entry.PointId, 3);
  EXPECT_EQ(entry.LevelID, 7);
  EXPECT_FALSE(prefs().hasKey(TagsAndPrefs::VpUsedHintsData));
  // Being in progress depends on the stored records: the entry is already in the list, yet this
  // stays false until the save below.
  EXPECT_FALSE(progress.VpPointIsInProgress());

  // The board works on the entry itself; a save stores its found words too.
  entry.FoundVocabs.push_back("سلام");
  entry.UsedHintIndexes["سلام"] = {0, 2};
  entry.TotalUsedHintsLetter = 2;
  engine::log::Capture log;
  progress.SaveVPUsedHintData(entry);
  EXPECT_TRUE(log.contains("Level is : 7"));
  EXPECT_EQ(
      prefs().getString(TagsAndPrefs::VpUsedHintsData),
      R"([{"MapId":1,"PointId":3,"LevelID":7,"TotalUsedHintsLetter":2,"TotalUsedHintsVocab":0,)"
      R"("UsedHintIndexes":{"سلام":[0,2]},"FoundVocabs":["سلام"],"ShownVocab":""}])");
  EXPECT_TRUE(progress.VpPointIsInProgress());
  EXPECT_EQ(progress.GetVocabPassInProgressID(), 7);

  ProgressData later(&loaded);
  const auto& resumed = later.LoadVpUsedHintsData();
  EXPECT_EQ(resumed.FoundVocabs, std::vector<std::string>{"سلام"});
  EXPECT_EQ(resumed.TotalUsedHintsLetter, 2);
}

TEST_F(ProgressDataTest, TwoPointsOnOneMapKeepSeparateEntries) {
  loadPoint(4, 1, 20);
  progress.SaveVPUsedHintData(progress.LoadVpUsedHintsData());
  loadPoint(4, 6, 33);
  auto& second = progress.LoadVpUsedHintsData();
  second.TotalUsedHintsVocab = 1;
  progress.SaveVPUsedHintData(second);

  EXPECT_EQ(progress.VpUsedHintsDatas.size(), 2u);
  // Both entries were stored by a save, and each contributes its LevelID even though the first one
  // holds no used hints.
  EXPECT_EQ(progress.GetVocabPassSolvedIDs(), (std::vector<int>{20, 33}));
  loadPoint(4, 1, 20);
  EXPECT_TRUE(progress.VpPointIsInProgress());
  EXPECT_EQ(progress.GetVocabPassInProgressID(), 20);
  EXPECT_EQ(progress.LoadVpUsedHintsData().TotalUsedHintsVocab, 0);
  // Point 1 and level 20 match a stored entry, but map 5 does not, so there is no match and the id
  // falls back to -1.
  loadPoint(5, 1, 20);
  EXPECT_FALSE(progress.VpPointIsInProgress());
  EXPECT_EQ(progress.GetVocabPassInProgressID(), -1);
}

TEST_F(ProgressDataTest, SavedHintsAreCopiedOnlyIntoTheEntryOfTheSameLevel) {
  prefs().setString(TagsAndPrefs::VpUsedHintsData,
                    R"([{"MapId":2,"PointId":5,"LevelID":9,"TotalUsedHintsLetter":1}])");
  loadPoint(2, 5, 9);
  progress.LoadVpUsedHintsData();
  // The update is a separate record with no ids set, so the entry to fill is found from the loaded
  // point. Its counters and hint indexes are copied, but its found words are not; those reach the
  // store only when edited in the entry itself.
  VP_UsedHintsData update;
  update.TotalUsedHintsLetter = 4;
  update.TotalUsedHintsVocab = 2;
  update.UsedHintIndexes["باران"] = {1};
  update.FoundVocabs = {"not copied"};
  progress.SaveVPUsedHintData(update);
  auto stored = storedJson(TagsAndPrefs::VpUsedHintsData);
  EXPECT_EQ(stored[0]["TotalUsedHintsLetter"], 4);
  EXPECT_EQ(stored[0]["TotalUsedHintsVocab"], 2);
  EXPECT_EQ(stored[0]["UsedHintIndexes"]["باران"][0], 1);
  EXPECT_TRUE(stored[0]["FoundVocabs"].empty());

  details.levelId = 10;  // the point now shows another level: nothing copied
  update.TotalUsedHintsLetter = 8;
  progress.SaveVPUsedHintData(update);
  EXPECT_EQ(storedJson(TagsAndPrefs::VpUsedHintsData)[0]["TotalUsedHintsLetter"], 4);
}

TEST_F(ProgressDataTest, HintEntryIsReadFromTheStoreAtEveryLoad) {
  loadPoint(2, 5, 9);
  // The next load rebuilds the list from prefs, so this edit is dropped and the counter reads 0
  // again.
  progress.LoadVpUsedHintsData().TotalUsedHintsLetter = 3;  // never saved
  EXPECT_EQ(progress.LoadVpUsedHintsData().TotalUsedHintsLetter, 0);

  // The store is the reference: a change there (a restored or migrated record) is seen.
  prefs().setString(TagsAndPrefs::VpUsedHintsData,
                    R"([{"MapId":2,"PointId":5,"LevelID":9,"TotalUsedHintsVocab":2}])");
  auto& entry = progress.LoadVpUsedHintsData();
  EXPECT_EQ(entry.TotalUsedHintsVocab, 2);
  EXPECT_EQ(&entry, &progress.VpUsedHintsDatas.front());
  // With the key gone the load yields one new zero entry. The size of 1 shows that entries from
  // earlier loads do not pile up.
  prefs().deleteKey(TagsAndPrefs::VpUsedHintsData);
  EXPECT_EQ(progress.LoadVpUsedHintsData().TotalUsedHintsVocab, 0);
  EXPECT_EQ(progress.VpUsedHintsDatas.size(), 1u);
}

TEST_F(ProgressDataTest, SolvedIdsKeepStoredOrderAndDuplicates) {
  prefs().setString(TagsAndPrefs::VpUsedHintsData,
                    R"([{"MapId":1,"PointId":1,"LevelID":3},{"MapId":2,"PointId":1,"LevelID":8},)"
                    R"({"MapId":3,"PointId":2,"LevelID":3}])");
  // No load call comes first, so the ids are read from prefs by this method itself. Level 3
  // belongs to two points and is listed twice; a caller that needs distinct levels has to filter.
  EXPECT_EQ(progress.GetVocabPassSolvedIDs(), (std::vector<int>{3, 8, 3}));
}

TEST_F(ProgressDataTest, UnreadableHintListCountsAsEmptyAndIsKept) {
  // A single object stands where the list is expected. The first save then writes a proper list
  // holding level 2, with the old text kept beside it.
  prefs().setString(TagsAndPrefs::VpUsedHintsData, R"({"MapId":1})");
  loadPoint(1, 1, 2);
  EXPECT_FALSE(progress.VpPointIsInProgress());
  EXPECT_TRUE(progress.GetVocabPassSolvedIDs().empty());
  progress.SaveVPUsedHintData(progress.LoadVpUsedHintsData());
  EXPECT_EQ(prefs().getString("VpUsedHintsData.unreadable"), R"({"MapId":1})");
  EXPECT_EQ(progress.GetVocabPassSolvedIDs(), std::vector<int>{2});
}

TEST_F(ProgressDataTest, FirstWakpadGameYieldsAZeroEntryStoredAtTheFirstSave) {
  loadPoint(3, 4, 0);
  engine::log::Capture log;
  auto& entry = progress.LoadWakpadProgressData();
  EXPECT_TRUE(log.contains("Loading : "));
  EXPECT_EQ(&entry, &progress.WakpadProgressDatas.front());
  EXPECT_EQ(entry.ClaimedStar, 0);
  EXPECT_EQ(entry.PreviousClaimedStar, 0);
  EXPECT_FALSE(prefs().hasKey(TagsAndPrefs::WakpadProgressData));

  entry.ClaimedStar = 2;
  progress.SaveWakpadProgressData(entry);
  // The exact text fixes the field order too, with PreviousClaimedStar first; the brace
  // initialisers in the next test rely on the same order.
  EXPECT_EQ(prefs().getString(TagsAndPrefs::WakpadProgressData),
            R"([{"PreviousClaimedStar":0,"MapId":3,"PointId":4,"ClaimedStar":2}])");
}

TEST_F(ProgressDataTest, WakpadEntriesAreFoundByMapAndPoint) {
  prefs().setString(TagsAndPrefs::WakpadProgressData,
                    R"([{"PreviousClaimedStar":1,"MapId":3,"PointId":4,"ClaimedStar":2}])");
  loadPoint(3, 9, 0);
  auto& other = progress.LoadWakpadProgressData();
  EXPECT_EQ(other.ClaimedStar, 0);
  EXPECT_EQ(progress.WakpadProgressDatas.size(), 2u);

  loadPoint(3, 4, 0);
  auto& played = progress.LoadWakpadProgressData();
  EXPECT_EQ(played.ClaimedStar, 2);
  EXPECT_EQ(played.PreviousClaimedStar, 1);
  EXPECT_EQ(progress.WakpadProgressDatas.size(), 1u);  // the unsaved entry was never stored

  // Reads as previous 2, map 3, point 4, claimed 3. The save writes into the matching list entry,
  // so the reference played, taken before it, shows the new values.
  WakpadProgressData result{2, 3, 4, 3};
  progress.SaveWakpadProgressData(result);
  EXPECT_EQ(played.ClaimedStar, 3);
  EXPECT_EQ(played.PreviousClaimedStar, 2);
  loadPoint(3, 9, 0);
  progress.SaveWakpadProgressData(WakpadProgressData{0, 3, 9, 1});  // no entry: appended
  EXPECT_EQ(storedJson(TagsAndPrefs::WakpadProgressData).size(), 2u);
}

TEST_F(ProgressDataTest, NoLoadedPointDoesNotCrash) {
  // Built without a LoadedPoint. Both loads must still return a usable reference, and the log line
  // is the only sign that no point was there.
  ProgressData unbound;
  engine::log::Capture log;
  EXPECT_FALSE(unbound.VpPointIsInProgress());
  unbound.LoadVpUsedHintsData();
  unbound.LoadWakpadProgressData();
  EXPECT_TRUE(log.contains("no point is loaded"));
}

}  // namespace
}  // namespace kalvor
