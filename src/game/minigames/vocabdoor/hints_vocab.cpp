/*
 * Sells the two hints and applies them to the controller's tiles, categories and window states.
 * The relative hint does its work at once, while the clue runs as a routine that blinks the free
 * windows, names one or more and locks the rest. The window states are the controller's own array
 * held by reference, so what is written here decides which windows its check may solve. The clue
 * list has to lose a name whenever that category is named or solved, since its front stands for
 * the first open category.
 */
#include "game/minigames/vocabdoor/hints_vocab.h"

#include <algorithm>

namespace kalvor {

namespace {
using State = ColumnState_Vocab::State;
}

Hints_Vocab::Hints_Vocab(VocabController& controller, engine::Loop& loop,
                         const engine::OwnerToken& owner, Setup setup, VocabDoorView& view)
    : columnsState(controller.columnStates),
      controller_(controller),
      loop_(loop),
      owner_(owner),
      setup_(std::move(setup)),
      view_(&view) {}

void Hints_Vocab::ResetHints() {
  // The board deals after this call and then refills the list; a cooldown already running is left
  // alone.
  clue.clear();
  _foundVocab = 0;
  for (int w = 0; w < VocabLoader::kWindows; ++w) {
    ColumnState_Vocab& column = columnsState[static_cast<std::size_t>(w)];
    column.usedHint.clear();
    column.state = State::None;
  }
}

void Hints_Vocab::ShowRelativeVocabs() { SelectVocab(); }

void Hints_Vocab::SelectVocab() {
  auto& categories = controller_.loadedVocabs.vocabColumns;
  auto target = std::find_if(categories.begin(), categories.end(),
                             [](const VocabLoader::VocabColumn& c) { return !c.solved; });
  if (target == categories.end() || controller_.won()) return;
  const auto shown = std::count(target->hintUsed.begin(), target->hintUsed.end(), true);
  // Hints come in pairs, so a third shown word would leave no full pair to sell. This test stands
  // before the payment, so a refused tap costs nothing.
  if (shown >= 3 || isOnCooldown) return;
  if (!setup_.pay(kRelativePrice)) return;
  if (setup_.designEvent) setup_.designEvent("Hint_VocabDoor:Relative:" + levelIds_);
  ChangeCooldownStat();
  for (std::size_t i = 0; i < target->vocabs.size() && i < target->hintUsed.size(); ++i) {
    if (target->hintUsed[i]) continue;
    const int tile = FindVocab(target->vocabs[i]);
    if (tile >= 0) {
      controller_.tiles[static_cast<std::size_t>(tile)].hinted = true;
      if (setup_.playHintPlace) setup_.playHintPlace();
      view_->WordShown(tile);
    }
    // The word is marked even when no tile carries it, so a later hint moves on. With flags true,
    // true, false, false the next purchase shows words 2 and 3, counted from 0.
    target->hintUsed[i] = true;
    if (++_foundVocab == 2) {
      _foundVocab = 0;
      break;
    }
  }
}

int Hints_Vocab::FindVocab(const std::string& _vocab) const {
  // The slot loop is the outer one: with the same text twice, slot 0 of window 3 is found before
  // slot 1 of window 0.
  for (int slot = 0; slot < VocabLoader::kSlots; ++slot)
    for (int window = 0; window < VocabLoader::kWindows; ++window)
      for (const VocabTile& t : controller_.tiles)
        if (t.window == window && t.slot == slot && t.text == _vocab) return t.id;
  // A word in mid-jump is found wherever it flies.
  for (const VocabTile& t : controller_.tiles)
    if (t.text == _vocab) return t.id;
  return -1;
}

std::vector<int> Hints_Vocab::freeWindows() const {
  std::vector<int> free;
  for (int w = 0; w < VocabLoader::kWindows; ++w)
    if (columnsState[static_cast<std::size_t>(w)].state == State::None) free.push_back(w);
  return free;
}

std::vector<int> Hints_Vocab::openCategories() const {
  std::vector<int> open;
  const auto& categories = controller_.loadedVocabs.vocabColumns;
  for (int i = 0; i < static_cast<int>(categories.size()); ++i) {
    const auto& c = categories[static_cast<std::size_t>(i)];
    // Solving a category also sets categoryRevealed, so either way it leaves the list.
    if (!c.categoryRevealed && !c.solved) open.push_back(i);
  }
  return open;
}

void Hints_Vocab::ShowClue() {
  if (clueRunning_ || controller_.won()) return;
  loop_.start(ClueAnimation(false), owner_);
}

void Hints_Vocab::ShowClueForTutorial() {
  if (clueRunning_ || controller_.won()) return;
  loop_.start(ClueAnimation(true), owner_);
}

engine::Routine Hints_Vocab::ClueAnimation(bool tutorial) {
  // Windows locked by an earlier clue become free again first, because freeWindows counts
  // State::None alone.
  UnlockColumns();
  if (freeWindows().empty() || openCategories().empty()) co_return;
  if (!tutorial) {
    // Short of coins the notice opens even during the cooldown.
    if (isOnCooldown) {
      if (setup_.coins() < kCluePrice) setup_.showCoinNotice();
      co_return;
    }
    if (!setup_.pay(kCluePrice)) co_return;
    if (setup_.designEvent) setup_.designEvent("Hint_VocabDoor:Clue:" + levelIds_);
    ChangeCooldownStat();
  }
  // Nothing suspends between the payment and this flag, so a second tap cannot pay for another
  // clue while this one blinks.
  clueRunning_ = true;
  if (setup_.playHintCategory) setup_.playHintCategory();
  view_->ClueStarted();
  co_await BlinkPasses(freeWindows());
  // A window may have been solved while they blinked: the lists are taken again.
  const std::vector<int> free = freeWindows();
  const std::vector<int> open = openCategories();
  // The tutorial names every window; a paid clue one window, or both of two.
  std::size_t count = tutorial || free.size() == 2 ? free.size() : 1;
  // Bounded by both lists, as free and open are read in pairs. In the tutorial, four free windows
  // and three open categories give 3; a paid clue with three free windows gives 1.
  count = std::min({count, free.size(), open.size()});
  for (std::size_t j = 0; j < count; ++j) nameWindow(free[j], open[j]);
  LockColumns();
  clueRunning_ = false;
}

// The list is taken by value so that it lives as long as the routine. Four windows take 4 x 0.1 +
// 0.2 = 0.6 s a pass, 1.8 s for three.
engine::Routine Hints_Vocab::BlinkPasses(std::vector<int> windows) {
  for (int pass = 0; pass < kBlinkPasses; ++pass) {
    for (int w : windows) {
      view_->WindowBlinked(w);
      co_await engine::Wait{kBlinkGapSeconds};
    }
    co_await engine::Wait{kAfterPassSeconds};
  }
}

void Hints_Vocab::nameWindow(int window, int category) {
  auto& categories = controller_.loadedVocabs.vocabColumns;
  // The first name of the clue list is the first open category's.
  const std::string name =
      clue.empty() ? categories[static_cast<std::size_t>(category)].categoryName : clue.front();
  ColumnState_Vocab& column = columnsState[static_cast<std::size_t>(window)];
  column.state = State::Revealed;
  // The controller compares this name with the category's when the window is checked, so a named
  // window accepts that category alone.
  column.usedHint = name;
  categories[static_cast<std::size_t>(category)].categoryRevealed = true;
  // Removing it brings the next category's name to the front for the next call. The name was
  // copied above, as this erases the entry it came from.
  RemoveClue(name);
  if (setup_.playHintCategoryEnd) setup_.playHintCategoryEnd();
  view_->WindowNamed(window, name);
  view_->WindowStateChanged(window);
}

// A locked window has no usedHint to match a category, so the controller's check does not solve it
// until it is unlocked.
void Hints_Vocab::LockColumns() {
  for (int w = 0; w < VocabLoader::kWindows; ++w) {
    ColumnState_Vocab& column = columnsState[static_cast<std::size_t>(w)];
    if (column.state != State::None) continue;
    column.state = State::Locked;
    view_->WindowStateChanged(w);
  }
}

void Hints_Vocab::UnlockColumns() {
  for (int w = 0; w < VocabLoader::kWindows; ++w) {
    ColumnState_Vocab& column = columnsState[static_cast<std::size_t>(w)];
    if (column.state != State::Locked) continue;
    column.state = State::None;
    view_->WindowStateChanged(w);
  }
}

void Hints_Vocab::RemoveClue(int index) {
  if (index < 0 || index >= static_cast<int>(clue.size())) return;
  clue.erase(clue.begin() + index);
}

void Hints_Vocab::RemoveClue(const std::string& item) {
  auto it = std::find(clue.begin(), clue.end(), item);
  if (it != clue.end()) clue.erase(it);
}

void Hints_Vocab::ChangeCooldownStat() {
  // Both hints test this flag before calling here, so one cooldown routine runs at a time.
  isOnCooldown = true;
  loop_.start(Cooldown(), owner_);
}

engine::Routine Hints_Vocab::Cooldown() {
  co_await engine::Wait{kCooldownSeconds};
  isOnCooldown = false;
}

}  // namespace kalvor
