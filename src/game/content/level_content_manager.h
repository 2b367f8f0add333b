#pragma once

// The word content of the Wakpad, ThreeLetter and VocabPass games: the five
// word databases, the random word draw and the choice of the prepared
// VocabPass level a point plays.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/analytics.h"
#include "game/board/loaded_point.h"
#include "game/content/content_loader.h"
#include "game/content/vocab_db.h"
#include "game/content/vocab_pass_data.h"

namespace kalvor {

class ProgressData;

class LevelContentManager {
 public:
  using Vocabulary = VocabDB::Vocabulary;

  // Each level it deals is reported as started.
  explicit LevelContentManager(engine::Analytics& analytics) : analytics_(analytics) {}

  // The databases of 3- to 7-letter words. The code trusts the database: it
  // never measures a word.
  VocabDB vocabsLength3;
  VocabDB vocabsLength4;
  VocabDB vocabsLength5;
  VocabDB vocabsLength6;
  VocabDB vocabsLength7;
  VocabPassData vocabPassData;

  // Takes the databases and levels of loaded content (before Start).
  void SetContent(const GameContent& content);
  // Loads a content folder into the databases and levels; every error is
  // logged and returned, and what could be read is kept.
  std::vector<std::string> LoadContent(const std::filesystem::path& contentDir);

  // Scene start: makes the described-word lists afresh and fills them.
  void Start();
  // Appends to each length's described list the words whose description is not empty.
  void FillContent();

  // Words of `vocabLength` letters that have a description, as many of each
  // grade as asked, in random order. A length outside 3 ... 7 gives nothing.
  std::vector<Vocabulary> GetVocabularies_With_Description(int vocabLength, int totalEasyVocab,
                                                           int totalNormalVocab, int totalHardVocab,
                                                           int totalVeryHardVocab) const;
  // The same, drawn from the whole database of that length.
  std::vector<Vocabulary> GetVocabularies_No_Description(int vocabLength, int totalEasyVocab,
                                                         int totalNormalVocab, int totalHardVocab,
                                                         int totalVeryHardVocab) const;

  // preMade: the first pre-made level with this levelID; otherwise the random
  // level at position levelID. Nothing (and a log line) when there is none.
  std::optional<VocabPassData::Content> GetVocabPassContent(int levelID, bool preMade) const;

  // The level a VocabPass point plays: its pre-made level, the level it was
  // playing before, a random level not yet played anywhere, or (all played) a
  // reused one. Sets the point's levelId to the level chosen, reports the
  // analytics Start event, and for a random level marks the level's record
  // with the point's clue flag for the rest of the run. `mapID` is the loaded
  // map's id (the map controller's `mapID`), which the analytics ids carry;
  // the saved records are found by the point's own map and point ids, through
  // `progress`, which must be keyed on the same loaded point. Nothing (and a
  // log line) when the content has no level for the point.
  std::optional<VocabPassData::Content> ChooseVocabPassLevel(const LoadedPoint& point, int mapID,
                                                             ProgressData& progress);

  // The described list of a length (empty for lengths outside 3 ... 7).
  const std::vector<Vocabulary>& DescribedVocabularies(int vocabLength) const;
  // The database of a length, or null.
  const VocabDB* Database(int vocabLength) const;

 private:
  engine::Analytics& analytics_;
  std::vector<Vocabulary> Draw(const std::vector<Vocabulary>& source, int vocabLength,
                               const int (&counts)[4], const char* variant) const;
  std::optional<VocabPassData::Content> TakeRandomLevel(int id, PointDetails& details,
                                                        const char* why);
  // Levels authored with clues that lost them this run (played at a point
  // without clues): a point with clues whose every level went so plays one
  // of them with clues again rather than nothing.
  std::vector<int> cluesLostThisRun_;

  std::vector<Vocabulary> _vocabulariesLength3WithDescription;
  std::vector<Vocabulary> _vocabulariesLength4WithDescription;
  std::vector<Vocabulary> _vocabulariesLength5WithDescription;
  std::vector<Vocabulary> _vocabulariesLength6WithDescription;
  std::vector<Vocabulary> _vocabulariesLength7WithDescription;
};

}  // namespace kalvor
