#pragma once

// Checks every rule the game's code relies on in the authored word content:
// word lengths, letters present in the letter table, level ids equal to their
// positions, enough described words per bucket, level coverage, clue rules,
// VocabDoor sets (with the tutorial deal) and sudoku lines, and that every
// content word is a Persian dictionary word or an allowed name.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "game/content/content_loader.h"
#include "game/content/persian_dictionary.h"
#include "game/palace/tower_designs.h"

namespace kalvor {
class MapsAndStairs;
}

namespace kalvor {

struct ContentRules {
  // Described words needed per (length 3 ... 7, grade Easy ... VeryHard).
  std::array<std::array<int, 4>, 5> minDescribedWords{
      {{40, 40, 30, 10}, {40, 40, 30, 10}, {40, 40, 30, 10}, {20, 20, 15, 5}, {20, 20, 15, 5}}};
  int flashingLetters = 34;  // leading letters of the table that flash during spins
  int minPreMadeLevels = 5;
  // Random levels needed for each length of `coveredLengths` x difficulty x
  // quantity of `coveredQuantities` x with and without clues.
  int minRandomLevelsPerKind = 2;
  std::vector<int> coveredLengths{3, 4, 5};
  std::vector<int> coveredDifficulties{0, 1, 2};
  std::vector<int> coveredQuantities{0, 1};
  // Lengths that also need at least one level of each large quantity class.
  std::vector<int> largeQuantityLengths{3, 4};
  int maxColumnLetters = 9;
  int minDoorSets = 24;
  int minSudokuPuzzles = 12;
  // Map designs (content/maps): at least this many stairs when the folder is there.
  int minMaps = 30;
};

struct ValidationReport {
  std::vector<std::string> failures;
  std::vector<std::string> warnings;
  bool ok() const { return failures.empty(); }
};

class ContentValidator {
 public:
  explicit ContentValidator(ContentRules rules = {});

  // Loads a content folder with the game's loaders and checks it. The allow-list
  // defaults to <content>/dictionary-allow.txt.
  ValidationReport Validate(
      const std::filesystem::path& contentDir,
      const std::filesystem::path& dictionaryFile = PersianDictionary::kDefaultFile,
      const std::filesystem::path& allowListFile = {}) const;

  // Checks loaded content; without a dictionary the word check is skipped.
  ValidationReport Check(const GameContent& content, const PersianDictionary* dictionary) const;

  // Checks the map designs against the content they ask for: links and
  // reachability, the start, the door and the portals, camera bounds, word
  // counts within the buckets, VocabPass level kinds, door-set and sudoku ids,
  // and the names and fixed rolls the tutorial looks for.
  ValidationReport CheckMaps(const GameContent& content, const MapsAndStairs& maps) const;
  // The tutorial's dialogs (content/tutorial.json): every number a phase
  // script shows is there, each fits the box, every word is a dictionary word
  // or allowed (without a dictionary the word check is skipped).
  static ValidationReport CheckTutorialDialogs(const std::filesystem::path& contentDir,
                                               const PersianDictionary* dictionary);
  // The palace: tower 0 holds stairs 1 to 4, every later tower five, numbered
  // on without gaps, at least `minStairs` in all, each inside its tower.
  static ValidationReport CheckTowers(const TowerDesigns& designs, int minStairs = 30);

  // The six words the tutorial writes over the door's slots, by slot.
  static const std::array<std::pair<int, const char*>, 6>& TutorialDoorOverrides();
  // Answers a random level needs, bounded by its quantity class (as the board counts).
  static int AnswersNeeded(const VocabPassData::Content& level, bool preMade);

 private:
  ContentRules rules_;
};

}  // namespace kalvor
