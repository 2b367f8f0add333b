#pragma once

// VocabLoader: deals a door's sixteen words. Three named categories come from
// one authored set (or from three different sets drawn at random), each
// bringing its own unrelated words, which together form the fourth category.
// The words are shuffled over the four windows' slots; the tutorial deals set
// 0 in order with six slots overwritten.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "game/content/vocab_door.h"

namespace kalvor {

class VocabLoader {
 public:
  static constexpr int kWindows = 4;
  static constexpr int kSlots = 4;
  static constexpr int kWords = kWindows * kSlots;
  static constexpr std::string_view kUnrelatedCategory = "کلمات بی ربط";

  struct VocabColumn {
    std::vector<std::string> vocabs;                         // its four words
    std::vector<bool> hintUsed{false, false, false, false};  // shown by the relative-words hint
    bool categoryRevealed = false;                           // named on a window by the clue hint
    std::string categoryName;
    bool solved = false;
  };

  explicit VocabLoader(std::vector<VocabDoor> sets = {}) : vocabs(std::move(sets)) {}

  // A set the deal can use: seven entries in series 01, six in the others.
  static bool IsPlayable(const VocabDoor& set);

  // Deals for a map's door (the point's levelId). False, with nothing dealt,
  // when the content cannot serve the deal (the board then tells the player).
  bool InitialLevel(int levelId);
  // The tutorial's deal: set 0 in order, six slots overwritten.
  bool InitialTutorialLevel();

  // The steps of a deal, in the order the two deals run them.
  void LoadData();           // the categories of vocabs[levelIndex]
  void CreatRandomSeries();  // three different sets for the three categories
  void LoadRandomData();     // the categories of the sets in randomSeries
  void SetRandomVocabs();    // allVocabs in uniformly random order into the slots
  void SetTutorialVocab();   // allVocabs in order, then the tutorial's six slots

  // The category names in category order: the clue list of a fresh deal.
  std::vector<std::string> CategoryNames() const;
  // Slot k of window w (series w + 1).
  const std::string& Slot(int window, int slot) const;

  bool randomVocabulary = false;  // scene setting: one set (false) or three random sets
  int levelIndex = 0;
  std::vector<VocabDoor> vocabs;
  std::array<std::string, kSlots> vocabSeries_01, vocabSeries_02, vocabSeries_03, vocabSeries_04;
  std::vector<std::string> allVocabs;
  std::array<int, 3> randomSeries{0, 1, 2};
  std::vector<VocabColumn> vocabColumns;

 private:
  void clearCategories();
  // Category `index` from series `series` (1..3) of `set`, with its unrelated words.
  void takeCategory(int index, const VocabDoor& set, int series);
  void fillAllVocabs();
  std::array<std::string, kSlots>& seriesOf(int window);
};

}  // namespace kalvor
