/*
 * Turns authored door sets into the sixteen words of one puzzle: three categories of four words,
 * plus a fourth group of four words that belong to none of them. An initialiser clears the old
 * deal, checks the content, fills the category columns, flattens them into one list and lays that
 * list out over the window slots. The columns keep the answer while the slots keep the starting
 * layout, so both must come from the same run. If the check fails, the initialiser logs an error
 * and returns false with columns and slots left blank.
 */
#include "game/minigames/vocabdoor/vocab_loader.h"

#include "game/content/content_validator.h"
#include "game/core/handy_logger.h"
#include "game/core/randomizer.h"

namespace kalvor {

namespace {

const std::vector<std::string>& seriesOfSet(const VocabDoor& set, int series) {
  switch (series) {
    case 1:
      return set.vocabSeries_01;
    case 2:
      return set.vocabSeries_02;
    default:
      return set.vocabSeries_03;
  }
}

void contentError(const std::string& what) {
  HandyLogger::Reference().Log("VocabDoor content: " + what, "red");
}

}  // namespace

bool VocabLoader::IsPlayable(const VocabDoor& set) {
  // Entry 0 is the category name and entries 1 to 4 its words. Series 01 needs two spare words
  // after those (1 + 4 + 2 = 7), the others one (1 + 4 + 1 = 6).
  return set.vocabSeries_01.size() >= 7 && set.vocabSeries_02.size() >= 6 &&
         set.vocabSeries_03.size() >= 6;
}

bool VocabLoader::InitialLevel(int levelId) {
  levelIndex = levelId;
  clearCategories();
  if (randomVocabulary) {
    int playable = 0;
    for (const VocabDoor& set : vocabs) playable += IsPlayable(set) ? 1 : 0;
    // Every set must be whole, not just three, because the draw ranges over all of them.
    if (playable != static_cast<int>(vocabs.size()) || vocabs.size() < 3) {
      contentError("a random deal needs three sets and every set whole; " +
                   std::to_string(vocabs.size()) + " sets, " + std::to_string(playable) + " whole");
      return false;
    }
    CreatRandomSeries();
    LoadRandomData();
  } else {
    // Only the requested set has to be whole here; the range test comes first so that the index is
    // valid.
    if (levelId < 0 || levelId >= static_cast<int>(vocabs.size()) ||
        !IsPlayable(vocabs[static_cast<std::size_t>(levelId)])) {
      contentError("no whole door set " + std::to_string(levelId) + " among " +
                   std::to_string(vocabs.size()));
      return false;
    }
    LoadData();
  }
  SetRandomVocabs();
  return true;
}

bool VocabLoader::InitialTutorialLevel() {
  levelIndex = 0;
  clearCategories();
  if (vocabs.empty() || !IsPlayable(vocabs.front())) {
    contentError("the tutorial set 0 is missing or not whole");
    return false;
  }
  LoadData();
  SetTutorialVocab();
  return true;
}

void VocabLoader::clearCategories() {
  // The blank columns matter because takeCategory appends to column 3, so words from an earlier
  // deal would otherwise pile up there.
  vocabColumns.assign(4, VocabColumn{});
  allVocabs.clear();
  for (int w = 0; w < kWindows; ++w) seriesOf(w).fill({});
}

void VocabLoader::takeCategory(int index, const VocabDoor& set, int series) {
  const std::vector<std::string>& list = seriesOfSet(set, series);
  VocabColumn& column = vocabColumns[static_cast<std::size_t>(index)];
  column.categoryName = list[0];
  column.vocabs.assign(list.begin() + 1, list.begin() + 5);
  VocabColumn& unrelated = vocabColumns[3];
  unrelated.categoryName = std::string(kUnrelatedCategory);
  // Series 01 brings two unrelated words, the others one each.
  const std::size_t last = series == 1 ? 7 : 6;
  // Over the three series this adds 2 + 1 + 1 = 4 words, which brings the total to sixteen.
  for (std::size_t i = 5; i < last; ++i) unrelated.vocabs.push_back(list[i]);
}

void VocabLoader::LoadData() {
  const VocabDoor& set = vocabs[static_cast<std::size_t>(levelIndex)];
  for (int c = 0; c < 3; ++c) takeCategory(c, set, c + 1);
  fillAllVocabs();
}

void VocabLoader::CreatRandomSeries() {
  const int sets = static_cast<int>(vocabs.size());
  const std::vector<int> order = Randomizer::CreateUniqueRandomInts(0, sets, sets);
  // Taking the front of a shuffled list of set indices gives each category a different set.
  for (std::size_t i = 0; i < randomSeries.size(); ++i) randomSeries[i] = order[i];
}

void VocabLoader::LoadRandomData() {
  // Category c still reads series c + 1 of its drawn set, so the unrelated words add up to four
  // here too.
  for (int c = 0; c < 3; ++c)
    takeCategory(c, vocabs[static_cast<std::size_t>(randomSeries[static_cast<std::size_t>(c)])],
                 c + 1);
  fillAllVocabs();
}

void VocabLoader::fillAllVocabs() {
  allVocabs.clear();
  for (const VocabColumn& column : vocabColumns)
    allVocabs.insert(allVocabs.end(), column.vocabs.begin(), column.vocabs.end());
}

void VocabLoader::SetRandomVocabs() {
  const std::vector<int> order = Randomizer::CreateUniqueRandomInts(0, kWords, kWords);
  // With k = 6 and order[6] = 13, window 1, slot 2 gets word 13, one of the unrelated words at 12
  // to 15.
  for (int k = 0; k < kWords; ++k)
    seriesOf(k / kSlots)[static_cast<std::size_t>(k % kSlots)] =
        allVocabs[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])];
}

void VocabLoader::SetTutorialVocab() {
  for (int k = 0; k < kWords; ++k)
    seriesOf(k / kSlots)[static_cast<std::size_t>(k % kSlots)] =
        allVocabs[static_cast<std::size_t>(k)];
  // Overrides go last because they overwrite single slots of the ordered layout; key 6 means
  // window 1, slot 2.
  for (const auto& [slot, word] : ContentValidator::TutorialDoorOverrides())
    seriesOf(slot / kSlots)[static_cast<std::size_t>(slot % kSlots)] = word;
}

std::vector<std::string> VocabLoader::CategoryNames() const {
  std::vector<std::string> names;
  for (const VocabColumn& column : vocabColumns) names.push_back(column.categoryName);
  return names;
}

const std::string& VocabLoader::Slot(int window, int slot) const {
  const std::array<std::string, kSlots>* series[] = {&vocabSeries_01, &vocabSeries_02,
                                                     &vocabSeries_03, &vocabSeries_04};
  // The masks wrap an index outside 0 to 3 instead of reading past the array: window 4 reads
  // window 0.
  return (*series[window & 3])[static_cast<std::size_t>(slot & 3)];
}

std::array<std::string, VocabLoader::kSlots>& VocabLoader::seriesOf(int window) {
  std::array<std::string, kSlots>* series[] = {&vocabSeries_01, &vocabSeries_02, &vocabSeries_03,
                                               &vocabSeries_04};
  return *series[window & 3];
}

}  // namespace kalvor
