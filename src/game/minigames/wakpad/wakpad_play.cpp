#include "game/minigames/wakpad/wakpad_play.h"

#include <algorithm>
#include <utility>

#include "engine/utf8.h"
#include "game/content/level_content_manager.h"
#include "game/core/handy_logger.h"
#include "game/core/randomizer.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/progress_data.h"

namespace kalvor {

namespace {

// Keys of the shuffle: wide enough that two letters rarely draw the same one
// (a tie keeps the word's order, which the repeat below then undoes).
constexpr int kShuffleKeyRange = 1 << 30;
// A word of one repeated letter has no wrong order; such words never reach
// the tiles (FillContent drops them), this only bounds the loop.
constexpr int kShuffleTries = 1000;

std::vector<std::string> lettersOf(const std::string& vocab) {
  std::vector<std::string> letters = engine::utf8::letterTexts(vocab);
  std::erase(letters, std::string(" "));
  return letters;
}

bool oneRepeatedLetter(const std::vector<std::string>& letters) {
  return std::all_of(letters.begin(), letters.end(),
                     [&](const std::string& l) { return l == letters.front(); });
}

}  // namespace

WakpadPlay::Settings WakpadPlay::Settings::FromPoint(const PointDetails& details, bool tutorial) {
  Settings s;
  s.maxScore = details.maxScore;
  s.puzzleSize = details.puzzleSize;
  s.puzzleDifficulty = details.puzzleDifficulty;
  s.totalEasyVocab = details.totalEasyVocab;
  s.totalNormalVocab = details.totalNormalVocab;
  s.totalHardVocab = details.totalHardVocab;
  s.totalVeryHardVocab = details.totalVeryHardVocab;
  s.levelNumber = details.levelNumber;
  s.tutorial = tutorial;
  return s;
}

WakpadPlay::ContentSource WakpadPlay::ContentFrom(const LevelContentManager& content) {
  return [&content](const Settings& s) {
    return content.GetVocabularies_With_Description(
        s.puzzleSize, s.totalEasyVocab, s.totalNormalVocab, s.totalHardVocab, s.totalVeryHardVocab);
  };
}

WakpadPlay::SaveRecord WakpadPlay::SaveTo(ProgressData& progress) {
  return [&progress](const WakpadProgressData& record) { progress.SaveWakpadProgressData(record); };
}

const std::vector<WakpadPlay::Vocabulary>& WakpadPlay::TutorialContent() {
  static const std::vector<Vocabulary> words = {
      {"درسا", "نامی دخترانه", VocabDifficulty::Easy},
      {"قرمز", "از رنگ های اصلی", VocabDifficulty::Easy},
  };
  return words;
}

WakpadPlay::WakpadPlay(Settings settings, ContentSource content, WakpadProgressData record,
                       SaveRecord save)
    : maxScore(settings.maxScore),
      _progressData(record),
      timer(wakpad::PuzzleTime(settings.puzzleSize, settings.maxScore)),
      settings_(settings),
      content_(std::move(content)),
      save_(std::move(save)) {
  for (int i = 0; i < settings_.puzzleSize; ++i) tiles.push_back({i, {}});
}

// ---- content

void WakpadPlay::FillContent() {
  std::vector<Vocabulary> drawn = content_ ? content_(settings_) : std::vector<Vocabulary>{};
  contents.clear();
  for (Vocabulary& v : drawn) {
    const auto letters = lettersOf(v.vocab);
    // The row has puzzleSize tiles, and a word that cannot be shuffled out of
    // order could never be played: both are content faults the validator
    // reports; here they are only left out.
    if (static_cast<int>(letters.size()) != settings_.puzzleSize || letters.empty() ||
        oneRepeatedLetter(letters)) {
      HandyLogger::Reference().Log("Wakpad: the word \"" + v.vocab + "\" cannot be played on " +
                                   std::to_string(settings_.puzzleSize) + " tiles; left out");
      continue;
    }
    contents.push_back(std::move(v));
  }
  if (settings_.tutorial) SetTutorialContent();
  if (contents.empty())
    HandyLogger::Reference().Log("Wakpad: no word of " + std::to_string(settings_.puzzleSize) +
                                 " letters with a clue is there to play");
}

void WakpadPlay::SetTutorialContent() {
  const auto& words = TutorialContent();
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i < contents.size())
      contents[i] = words[i];
    else
      contents.push_back(words[i]);
  }
}

const WakpadPlay::Vocabulary* WakpadPlay::current() const {
  if (puzzleIndex < 0 || puzzleIndex >= static_cast<int>(contents.size())) return nullptr;
  return &contents[static_cast<std::size_t>(puzzleIndex)];
}

std::vector<std::string> WakpadPlay::Answer() const {
  const Vocabulary* v = current();
  return v ? lettersOf(v->vocab) : std::vector<std::string>{};
}

// ---- spin

WakpadPlay::SpinShow WakpadPlay::SpinTitles(bool playerSpined) {
  SpinShow show;
  if (!playerCanUseSpinButton) return show;
  if (over() || contents.empty()) return show;
  // A player spin in the middle of a solved word's effects would leave them
  // running on the next word, and after the time ran out nothing moves.
  if (playerSpined && (effectsRunning_ || timeUp_)) return show;
  show.accepted = true;
  playerCanUseSpinButton = false;
  ++puzzleIndex;
  if (puzzleIndex > static_cast<int>(contents.size()) - 1) {
    // The list ran out: a fresh one, whose first word this spin shows (its
    // clue and its tiles belong together).
    puzzleIndex = 0;
    FillContent();
    show.wrapped = true;
    if (contents.empty()) {
      show.accepted = false;
      return show;
    }
  }
  solvedCurrent_ = false;
  const int count = static_cast<int>(contents.size());
  const int wanted = playerSpined ? wakpad::kPlayerSpinClues : wakpad::kAutoSpinClues;
  // Distinct clues from all but the last entry; a short list flashes what it has.
  const int k = std::clamp(count - 1, 0, wanted);
  for (int i : Randomizer::CreateUniqueRandomInts(0, count - 1, k))
    show.clues.push_back(contents[static_cast<std::size_t>(i)].description);
  show.description = current()->description;
  show.passes = playerSpined ? wakpad::kPlayerSpinPasses : wakpad::kAutoSpinPasses;
  show.firstSpin = firstTimeSpin;
  firstTimeSpin = false;
  return show;
}

WakpadPlay::Check WakpadPlay::SetTiles() {
  if (contents.empty()) return {};
  if (settings_.tutorial) {
    SetTutorialLevel();
    return CheckForCorrectAnswer();
  }
  if (puzzleIndex > static_cast<int>(contents.size()) - 1) {
    HandyLogger::Reference().Log("End of Content");
    puzzleIndex = 0;
    FillContent();
    return {};
  }
  RandomizeTiles();
  return CheckForCorrectAnswer();
}

void WakpadPlay::RandomizeTiles() {
  const std::vector<std::string> answer = Answer();
  if (answer.empty()) return;
  const std::size_t n = std::min(answer.size(), tiles.size());
  for (int attempt = 0; attempt < kShuffleTries; ++attempt) {
    std::vector<std::pair<int, std::size_t>> keyed;
    for (std::size_t i = 0; i < answer.size(); ++i)
      keyed.emplace_back(Randomizer::GetRandomInt(0, kShuffleKeyRange), i);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    bool outOfPlace = false;
    for (std::size_t i = 0; i < n; ++i) {
      tiles[i].letterCharacter = answer[keyed[i].second];
      outOfPlace = outOfPlace || tiles[i].letterCharacter != answer[i];
    }
    if (outOfPlace) return;
  }
  HandyLogger::Reference().Log("Wakpad: the word \"" + current()->vocab +
                               "\" has no shuffled order; it is shown as it is");
}

void WakpadPlay::SetTutorialLevel() {
  if (score > 1) {
    RandomizeTiles();
    return;
  }
  const std::vector<std::string> answer = Answer();
  for (std::size_t i = 0; i < tiles.size(); ++i)
    tiles[i].letterCharacter = i < answer.size() ? answer[i] : std::string();
  // The one exchange the tutorial's finger undoes: tile 3 onto tile 1, then
  // tile 0 onto tile 2.
  const std::size_t a = score == 0 ? 1 : 0;
  const std::size_t b = score == 0 ? 3 : 2;
  if (b < tiles.size()) std::swap(tiles[a].letterCharacter, tiles[b].letterCharacter);
}

// ---- swaps and the answer

void WakpadPlay::Swap(int slotA, int slotB) {
  const int n = static_cast<int>(tiles.size());
  if (slotA < 0 || slotB < 0 || slotA >= n || slotB >= n || slotA == slotB) return;
  std::swap(tiles[static_cast<std::size_t>(slotA)], tiles[static_cast<std::size_t>(slotB)]);
}

int WakpadPlay::SlotOf(int tileId) const {
  for (std::size_t i = 0; i < tiles.size(); ++i)
    if (tiles[i].id == tileId) return static_cast<int>(i);
  return -1;
}

WakpadPlay::Check WakpadPlay::CheckForCorrectAnswer() {
  Check check;
  // A word counts once: swapped away and back during its effects it is not
  // scored again.
  if (over() || solvedCurrent_) return check;
  const std::vector<std::string> answer = Answer();
  if (answer.empty() || answer.size() != tiles.size()) return check;
  for (std::size_t i = 0; i < tiles.size(); ++i)
    if (tiles[i].letterCharacter != answer[i]) return check;
  check.correct = true;
  solvedCurrent_ = true;
  ++score;
  check.wordsRemain = score < maxScore;
  effectsRunning_ = true;
  check.starClaimed = CheckScoreToClaimStar();
  check.won = won_;
  return check;
}

int WakpadPlay::CheckScoreToClaimStar() {
  const int star = wakpad::StarForScore(score, maxScore);
  if (star == 0) return 0;
  if (star < wakpad::kStarCount) {
    if (_progressData.PreviousClaimedStar == star) return 0;
    // A star claimed in a game that was left (back key, a kill) stays
    // claimed: a lower one reached now does not take its place.
    _progressData.ClaimedStar = std::max(_progressData.ClaimedStar, star);
  } else {
    _progressData.ClaimedStar = wakpad::kStarCount;
    won_ = true;
    StopDecreasingTimer();
  }
  if (save_) save_(_progressData);
  return star;
}

// ---- countdown

bool WakpadPlay::StartDecreaseTimer() {
  if (settings_.tutorial || timerStarted || over()) return false;
  timerStarted = true;
  BeginCountdown();
  return true;
}

void WakpadPlay::StartCountdownAfterTutorial() {
  if (timerStarted || over()) return;
  timerStarted = true;
  BeginCountdown();
}

void WakpadPlay::BeginCountdown() {
  timer.StartColourRun();
  timer.timerDecreasing = true;
}

bool WakpadPlay::SecondsLeft(int secondsLeft) {
  if (!timer.timerDecreasing || timeUp_ || over()) return false;
  timer._timer = timer._puzzleTime - static_cast<float>(secondsLeft);
  if (!timer.TimeIsUp()) return false;
  timeUp_ = true;
  timer.timerDecreasing = false;
  return true;
}

WakpadPlay::Continue WakpadPlay::ContinueWithTicket() {
  if (!timeUp_ || over()) return Continue::NotNow;
  auto* ticket = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Ticket);
  if (!ticket || ticket->Quantity <= 0) {
    if (!ticket) HandyLogger::Reference().Log("Wakpad: the inventory has no \"Ticket\" entry");
    return Continue::NoTicket;
  }
  ItemManager::Decrease(ticket->PlayerAsset, 1, wakpad::kSourceLabel);
  timer.AddTime(static_cast<float>(wakpad::ContinueSeconds(settings_.puzzleSize)));
  timeUp_ = false;
  timerStarted = true;
  BeginCountdown();
  return Continue::Continued;
}

// ---- the end

std::optional<WakpadPlay::Result> WakpadPlay::ShowFinalResult() {
  if (finished_) return std::nullopt;
  finished_ = true;
  StopDecreasingTimer();
  Result r;
  r.claimedStar = _progressData.ClaimedStar;
  r.previousStar = _progressData.PreviousClaimedStar;
  r.newStars = std::max(0, r.claimedStar - r.previousStar);
  r.firstWin = r.previousStar == 0 && r.newStars > 0;
  r.score = score;
  return r;
}

std::string WakpadPlay::GetCurrentAnswer() const {
  if (contents.empty()) return "\"\"";
  const std::size_t i = score == 0 || contents.size() < 2 ? 0 : 1;
  return "\"" + contents[i].vocab + "\"";
}

}  // namespace kalvor
