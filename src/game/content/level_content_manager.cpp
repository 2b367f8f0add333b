/*
 * Holds the word databases and VocabPass levels, draws random words by grade and picks the level a
 * point plays. Content comes in through SetContent or LoadContent; Start must follow, because the
 * described-word lists are copies made from the databases and stay stale until then. Both word
 * getters feed Draw, which samples each grade and shuffles the result. ChooseVocabPassLevel
 * filters the random levels and passes its pick to TakeRandomLevel, which rewrites the level's
 * clue flag and so affects later choices, with cluesLostThisRun_ remembering the levels whose flag
 * was switched off.
 */
#include "game/content/level_content_manager.h"

#include <algorithm>
#include <string>

#include "engine/analytics.h"
#include "game/core/analytics_ids.h"
#include "game/core/handy_logger.h"
#include "game/core/randomizer.h"
#include "game/records/progress_data.h"

namespace kalvor {

namespace {

const std::vector<VocabDB::Vocabulary>& emptyList() {
  static const std::vector<VocabDB::Vocabulary> empty;
  return empty;
}

void reportStart(engine::Analytics& analytics, int mapId, int levelNumber, int levelId,
                 bool again) {
  std::string level = "Level_" + AnalyticsIds::Number(levelNumber) + "_Id_" +
                      AnalyticsIds::Number(levelId) + (again ? "_Again" : "");
  analytics.progressionEvent(engine::ProgressionStatus::Start, "Map", AnalyticsIds::Number(mapId),
                             level);
}

std::string describePoint(const PointInformation& info, const PointDetails& details) {
  return "map " + std::to_string(info.mapId) + " point " + std::to_string(info.pointId) +
         " (length " + std::to_string(static_cast<int>(details.puzzleLength)) + ", difficulty " +
         std::to_string(static_cast<int>(details.puzzleDifficulty)) + ", quantity " +
         std::to_string(static_cast<int>(details.quantity)) +
         (details.description ? ", with clues)" : ", without clues)");
}

}  // namespace

void LevelContentManager::SetContent(const GameContent& content) {
  vocabsLength3 = content.vocabsByLength[0];
  vocabsLength4 = content.vocabsByLength[1];
  vocabsLength5 = content.vocabsByLength[2];
  vocabsLength6 = content.vocabsByLength[3];
  vocabsLength7 = content.vocabsByLength[4];
  vocabPassData = content.vocabPassData;
  // The remembered ids are positions in the old randomLevels; kept across a content change they
  // could index past the end of the new list or name a different level.
  cluesLostThisRun_.clear();
}

std::vector<std::string> LevelContentManager::LoadContent(const std::filesystem::path& contentDir) {
  std::vector<std::string> errors;
  VocabDB* databases[] = {&vocabsLength3, &vocabsLength4, &vocabsLength5, &vocabsLength6,
                          &vocabsLength7};
  // A length's slot is its distance from the shortest word, so the array order must follow the
  // lengths and the loader's range must match its five entries.
  for (int length = ContentLoader::kShortestWord; length <= ContentLoader::kLongestWord; ++length) {
    auto words = ContentLoader::LoadVocabDB(contentDir, length);
    *databases[length - ContentLoader::kShortestWord] = std::move(words.value);
    errors.insert(errors.end(), words.errors.begin(), words.errors.end());
  }
  auto levels = ContentLoader::LoadVocabPassData(contentDir);
  vocabPassData = std::move(levels.value);
  cluesLostThisRun_.clear();
  errors.insert(errors.end(), levels.errors.begin(), levels.errors.end());
  for (const auto& e : errors) HandyLogger::Reference().Log("Content error: " + e);
  return errors;
}

void LevelContentManager::Start() {
  // FillContent only appends, so without this clearing a second scene start would list every
  // described word twice and let Draw pick the same word twice.
  _vocabulariesLength3WithDescription.clear();
  _vocabulariesLength4WithDescription.clear();
  _vocabulariesLength5WithDescription.clear();
  _vocabulariesLength6WithDescription.clear();
  _vocabulariesLength7WithDescription.clear();
  FillContent();
}

void LevelContentManager::FillContent() {
  const auto fill = [](const VocabDB& db, std::vector<Vocabulary>& described) {
    for (const auto& word : db.vocabs) {
      if (!word.description.empty()) described.push_back(word);
    }
  };
  fill(vocabsLength3, _vocabulariesLength3WithDescription);
  fill(vocabsLength4, _vocabulariesLength4WithDescription);
  fill(vocabsLength5, _vocabulariesLength5WithDescription);
  fill(vocabsLength6, _vocabulariesLength6WithDescription);
  fill(vocabsLength7, _vocabulariesLength7WithDescription);
}

const VocabDB* LevelContentManager::Database(int vocabLength) const {
  switch (vocabLength) {
    case 3:
      return &vocabsLength3;
    case 4:
      return &vocabsLength4;
    case 5:
      return &vocabsLength5;
    case 6:
      return &vocabsLength6;
    case 7:
      return &vocabsLength7;
    default:
      return nullptr;
  }
}

const std::vector<VocabDB::Vocabulary>& LevelContentManager::DescribedVocabularies(
    int vocabLength) const {
  switch (vocabLength) {
    case 3:
      return _vocabulariesLength3WithDescription;
    case 4:
      return _vocabulariesLength4WithDescription;
    case 5:
      return _vocabulariesLength5WithDescription;
    case 6:
      return _vocabulariesLength6WithDescription;
    case 7:
      return _vocabulariesLength7WithDescription;
    default:
      return emptyList();
  }
}

std::vector<VocabDB::Vocabulary> LevelContentManager::GetVocabularies_With_Description(
    int vocabLength, int totalEasyVocab, int totalNormalVocab, int totalHardVocab,
    int totalVeryHardVocab) const {
  const int counts[4] = {totalEasyVocab, totalNormalVocab, totalHardVocab, totalVeryHardVocab};
  return Draw(DescribedVocabularies(vocabLength), vocabLength, counts, "with a description");
}

std::vector<VocabDB::Vocabulary> LevelContentManager::GetVocabularies_No_Description(
    int vocabLength, int totalEasyVocab, int totalNormalVocab, int totalHardVocab,
    int totalVeryHardVocab) const {
  const int counts[4] = {totalEasyVocab, totalNormalVocab, totalHardVocab, totalVeryHardVocab};
  const VocabDB* db = Database(vocabLength);
  return Draw(db ? db->vocabs : emptyList(), vocabLength, counts, "in the database");
}

std::vector<VocabDB::Vocabulary> LevelContentManager::Draw(const std::vector<Vocabulary>& source,
                                                           int vocabLength, const int (&counts)[4],
                                                           const char* variant) const {
  std::vector<Vocabulary> picked;
  // Stops an unsupported length here; otherwise every requested grade would log a shortage of
  // words for a length that has no database.
  if (!Database(vocabLength)) return picked;
  for (int grade = 0; grade < 4; ++grade) {
    const int count = counts[grade];
    if (count <= 0) continue;
    // Pointers into source avoid copying every candidate; they hold because source is not changed
    // before the chosen words are copied into picked.
    std::vector<const Vocabulary*> bucket;
    for (const auto& word : source) {
      // The enum's numeric value is the index into counts, so its order must stay easy, normal,
      // hard, very hard.
      if (static_cast<int>(word.vocabDifficulty) == grade) bucket.push_back(&word);
    }
    const int size = static_cast<int>(bucket.size());
    int take = count;
    if (size < count) {
      // A content error: play with the words there are rather than stop the game.
      HandyLogger::Reference().Log(
          "Content error: " + std::to_string(count) + " words of " + std::to_string(vocabLength) +
          " letters, grade " + VocabDifficultyName(static_cast<VocabDifficulty>(grade)) + ", " +
          variant + " were asked for; the content has only " + std::to_string(size));
      // With 40 easy words asked for and 25 present, take drops from 40 to 25: unique positions
      // cannot outnumber the bucket, and the other grades do not make up the missing 15.
      take = size;
    }
    for (int position : Randomizer::CreateUniqueRandomInts(0, size, take))
      picked.push_back(*bucket[static_cast<std::size_t>(position)]);
  }
  // Mix the grades.
  std::vector<Vocabulary> result;
  result.reserve(picked.size());
  const int n = static_cast<int>(picked.size());
  // Taking n unique positions out of n yields a permutation, so every word is moved out exactly
  // once. Without this step the words would come grouped by grade, easy first.
  for (int position : Randomizer::CreateUniqueRandomInts(0, n, n))
    result.push_back(std::move(picked[static_cast<std::size_t>(position)]));
  return result;
}

std::optional<VocabPassData::Content> LevelContentManager::GetVocabPassContent(int levelID,
                                                                               bool preMade) const {
  if (preMade) {
    for (const auto& level : vocabPassData.preMadeLevels) {
      if (level.levelID == levelID) return level;
    }
    HandyLogger::Reference().Log("Content error: no pre-made VocabPass level has levelID " +
                                 std::to_string(levelID));
    return std::nullopt;
  }
  if (levelID < 0 || levelID >= static_cast<int>(vocabPassData.randomLevels.size())) {
    HandyLogger::Reference().Log("Content error: there is no random VocabPass level at position " +
                                 std::to_string(levelID) + " (" +
                                 std::to_string(vocabPassData.randomLevels.size()) + " levels)");
    return std::nullopt;
  }
  return vocabPassData.randomLevels[static_cast<std::size_t>(levelID)];
}

// Every random level dealt passes through here, whether resumed or newly chosen. It changes both
// the point, by levelId, and the stored level, by its clue flag; an id out of range changes
// neither.
std::optional<VocabPassData::Content> LevelContentManager::TakeRandomLevel(int id,
                                                                           PointDetails& details,
                                                                           const char* why) {
  if (id < 0 || id >= static_cast<int>(vocabPassData.randomLevels.size())) {
    HandyLogger::Reference().Log(std::string("Content error: the ") + why + " VocabPass level " +
                                 std::to_string(id) + " is not among the " +
                                 std::to_string(vocabPassData.randomLevels.size()) +
                                 " random levels");
    return std::nullopt;
  }
  details.levelId = id;
  auto& level = vocabPassData.randomLevels[static_cast<std::size_t>(id)];
  // Kept for the rest of the run: a level played without clues no longer
  // qualifies for points with clues until the game restarts.
  auto lost = std::find(cluesLostThisRun_.begin(), cluesLostThisRun_.end(), id);
  // For example, level 7 has clues and is played at a point without them: 7 joins the list and its
  // flag goes off. Played there again, the flag is already off and nothing is added. If a point
  // with clues later gets it, 7 leaves the list and the flag comes back on.
  if (level.withDescription && !details.description && lost == cluesLostThisRun_.end())
    cluesLostThisRun_.push_back(id);
  else if (details.description && lost != cluesLostThisRun_.end())
    cluesLostThisRun_.erase(lost);
  level.withDescription = details.description;
  return level;
}

std::optional<VocabPassData::Content> LevelContentManager::ChooseVocabPassLevel(
    const LoadedPoint& point, int mapID, ProgressData& progress) {
  if (!point.isSet()) {
    HandyLogger::Reference().Log("VocabPass level choice: no point is loaded");
    return std::nullopt;
  }
  PointDetails& details = *point.pointDetails;
  const PointInformation& info = *point.pointInformation;

  if (!details.randomContent) {
    // Here details.levelId is an input, the authored id to look up; for random content it is an
    // output, overwritten by TakeRandomLevel.
    auto level = GetVocabPassContent(details.levelId, true);
    if (level) reportStart(analytics_, mapID, details.levelNumber, details.levelId, false);
    return level;
  }

  if (progress.VpPointIsInProgress()) {
    const int id = progress.GetVocabPassInProgressID();
    // A resumed level returns without reportStart, so it sends no Start event. A saved id beyond
    // the current levels falls through to a new choice.
    if (auto level = TakeRandomLevel(id, details, "saved")) return level;
    HandyLogger::Reference().Log("VocabPass level choice: the saved level of " +
                                 describePoint(info, details) + " is gone; choosing a new one");
  }

  const std::vector<int> used = progress.GetVocabPassSolvedIDs();
  std::vector<int> candidates;
  for (const auto& level : vocabPassData.randomLevels) {
    if (level.vocabLength != static_cast<int>(details.puzzleLength)) continue;
    if (static_cast<int>(level.difficulty) != static_cast<int>(details.puzzleDifficulty)) continue;
    if (static_cast<int>(level.quantity) != static_cast<int>(details.quantity)) continue;
    // Only points with clues filter on the flag: a point without clues accepts levels of both
    // sorts, and TakeRandomLevel then switches the clues off.
    if (details.description && !level.withDescription) continue;
    // Ids are collected here but TakeRandomLevel uses them as positions, so each random level's
    // levelID must equal its index in randomLevels.
    candidates.push_back(level.levelID);
  }
  if (candidates.empty() && details.description) {
    // Every level with clues for this point was played without clues this run:
    // the point would have no game at all until a restart.
    for (int id : cluesLostThisRun_) {
      // The list mixes all kinds of level, so length, difficulty and quantity are tested again.
      // Its ids passed TakeRandomLevel's range check when added, and hold as indexes only while
      // randomLevels does not shrink.
      const auto& level = vocabPassData.randomLevels[static_cast<std::size_t>(id)];
      if (level.vocabLength == static_cast<int>(details.puzzleLength) &&
          static_cast<int>(level.difficulty) == static_cast<int>(details.puzzleDifficulty) &&
          static_cast<int>(level.quantity) == static_cast<int>(details.quantity))
        candidates.push_back(id);
    }
    std::sort(candidates.begin(), candidates.end());
    if (!candidates.empty())
      HandyLogger::Reference().Log(
          "VocabPass level choice: every level with clues for " + describePoint(info, details) +
          " was played without clues this run; one is played with its clues again");
  }
  std::vector<int> available;
  for (int id : candidates) {
    // With candidates 2, 5 and 9 and 5 already used, available becomes 2 and 9; with all three
    // used it is empty and the choice below draws from all three again. The listed test keeps a
    // repeated id from doubling its chance.
    const bool isUsed = std::find(used.begin(), used.end(), id) != used.end();
    const bool listed = std::find(available.begin(), available.end(), id) != available.end();
    if (!isUsed && !listed) available.push_back(id);
  }

  bool again = false;
  int id = 0;
  if (!available.empty()) {
    id = available[static_cast<std::size_t>(
        Randomizer::GetRandomInt(0, static_cast<int>(available.size())))];
  } else {
    HandyLogger::Reference().Log("There is no available content here, try to reuse data");
    // No level of this kind exists even among the used ones; the point's levelId is left as it
    // was.
    if (candidates.empty()) {
      HandyLogger::Reference().Log("Content error: no prepared VocabPass level fits " +
                                   describePoint(info, details));
      return std::nullopt;
    }
    again = true;
    id = candidates[static_cast<std::size_t>(
        Randomizer::GetRandomInt(0, static_cast<int>(candidates.size())))];
  }
  auto level = TakeRandomLevel(id, details, again ? "reused" : "chosen");
  // Reported only once the level has been taken, so a failed pick sends no event.
  if (level) reportStart(analytics_, mapID, details.levelNumber, id, again);
  return level;
}

}  // namespace kalvor
