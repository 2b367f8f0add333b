/*
 * Plays a word puzzle in which each column supplies one letter and the row on the centre line
 * spells a word. The constructor builds the scene, then sets up either a level from the content
 * manager or the fixed tutorial mission; after a pause the letters are spread over the columns and
 * the tiles made. From then on releasing a column triggers CheckForCorrectAnswer, which compares
 * the row with the answers and starts the effects of a new or repeated word. answerNeedToPassLevel
 * counts down to the win, and column 0 is the rightmost, matching the words' first letter.
 */
#include "game/minigames/vocabpass/vocab_pass_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/analytics.h"
#include "engine/utf8.h"
#include "game/content/level_content_manager.h"
#include "game/core/analytics_ids.h"
#include "game/core/flow_interfaces.h"
#include "game/core/handy_logger.h"
#include "game/core/level_manager.h"
#include "game/core/randomizer.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/minigames/vocabpass/vocab_pass_hint_manager.h"
#include "game/minigames/vocabpass/vp_hint_scroll_manager.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/progress_data.h"
#include "game/shell/letter_tile.h"
#include "game/shell/popup_manager.h"
#include "game/shell/sound_manager.h"
#include "game/shell/widgets.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor {

namespace {

using engine::Vec2;

// Layout (canvas units, y up). The machine fills the middle of the screen,
// the question row stands above it and the hint buttons below.
constexpr engine::Color kBackground{0x10 / 255.f, 0x24 / 255.f, 0x5A / 255.f, 1};
constexpr Vec2 kMachineSize{1000, 1080};
constexpr Vec2 kMachinePosition{540, 790};
constexpr Vec2 kColumnsPosition{540, 790};
constexpr float kWindowHeight = 760;
constexpr Vec2 kCenterLineSize{860, 0};  // height follows the tile
constexpr Vec2 kQuestionPosition{540, 1500};
constexpr Vec2 kArrowSize{110, 110};
constexpr Vec2 kNextPosition{70, 1500};  // reading goes right to left: next is on the left
constexpr Vec2 kPreviousPosition{1010, 1500};
constexpr Vec2 kRemainingPosition{540, 1700};
constexpr float kRemainingFontSize = 50;
constexpr Vec2 kHintButtonSize{440, 150};
constexpr Vec2 kLetterHintPosition{770, 130};
constexpr Vec2 kWordHintPosition{310, 130};
constexpr float kHintFontSize = 44;
constexpr Vec2 kCoinBurstPosition{540, 1260};
constexpr Vec2 kNoLevelPosition{540, 960};
// The tiles are drawn larger than the column table gives, for phone screens.
constexpr float kLayoutScale = 1.4f;

constexpr std::string_view kRemainingCaption = "کلمه‌های باقی‌مانده: ";
constexpr std::string_view kLetterHintText = "یک حرف (۱۲۵ سکه)";
constexpr std::string_view kWordHintText = "کل کلمه";
constexpr std::string_view kNoLevelText =
    "محتوای این مرحله پیدا نشد؛ با دکمهٔ بازگشت به نقشه برگردید.";

struct ColumnLayout {
  float tile;
  float spacing;
};
// Sizes before kLayoutScale: three columns give tiles of 170 * 1.4 = 238. Scaled, three to seven
// columns come to between 700 and 745 units wide, inside the 860 of the centre line. Any count not
// listed gets the seven-column sizes.
ColumnLayout layoutFor(int columns) {
  switch (columns) {
    case 3:
      return {170, 8};
    case 4:
      return {125, 8};
    case 5:
      return {100, 8};
    case 6:
      return {80, 4};
    default:
      return {68, 4};  // seven columns
  }
}

void post(const void* sender, std::string_view name) {
  NotificationCenter::DefaultCenter().PostNotification(sender, name);
}

}  // namespace

// The lambda keeps its own copy of setup and passes a fresh copy to each board, so the builder can
// be called more than once.
BoardBuilder VocabPassController::Builder(Setup setup) {
  return [setup](ShellContext context, engine::Node& layerRoot,
                 LoadedPoint point) -> std::unique_ptr<MiniGameBoard> {
    return std::make_unique<VocabPassController>(context, layerRoot, point, setup);
  };
}

VocabPassController::VocabPassController(ShellContext context, engine::Node& layerRoot,
                                         LoadedPoint point, Setup setup)
    : MiniGameBoard(context), showCoinRefill(std::move(setup.showCoinRefill)) {
  // Only showCoinRefill was moved out of setup above, so letters is still intact here. With an
  // empty table CreateTiles treats every letter as known.
  if (setup.letters) alphabet = *setup.letters;
  if (alphabet.allLetters.empty())
    HandyLogger::Reference().Log(
        "VocabPass: the letter table is empty; every letter of the words is drawn");
  details = point;
  root_ = &addRoot(layerRoot, "VocabPassBoard");
  buildScene();
  // The columns post this notification from EndDrag. It can arrive before the level is filled,
  // which CheckForCorrectAnswer allows for.
  SetHandler(NotificationsName::CheckForCorrectAnswer, [this] { CheckForCorrectAnswer(); });
  observe(*this, NotificationsName::CheckForCorrectAnswer);
  addUpdate([this](const engine::Time& time) {
    const float dt = time.delta();
    for (auto& column : scroll_Managers) column->Update(dt);
    if (vpHintScrollManager) vpHintScrollManager->Update(dt);
  });

  if (!details.isSet()) {
    HandyLogger::Reference().Log("VocabPass: the board was loaded without a point");
    ui::label(root(), "VpNoLevel", kNoLevelText, kNoLevelPosition,
              {48, ui::kIvory, 900, false, engine::TextAlign::Center});
    return;
  }
  const tutorial::ScreenShown shown{tutorial::Shown::MiniGame, PuzzleType::VocabPass};
  // The tutorial phase replaces the point's level with a fixed mission, and there the tutorial
  // hears of the screen before the mission is set up; for a normal level it hears afterwards.
  if (TutorialPhaseIs(TutorialPhase::VP_01)) {
    TellTutorial(shown);
    CreateTutorialMission();
  } else {
    RefreshGame();
    TellTutorial(shown);
  }
  // levelReady stays false when no level was found, so the hint manager's loading is not started
  // then.
  if (levelReady) start(hintManager->Loading());
}

VocabPassController::~VocabPassController() {
  // The columns and the row stop observing before the nodes go.
  scroll_Managers.clear();
  vpHintScrollManager.reset();
  hintManager.reset();
}

SoundManager& VocabPassController::sound() const { return *refs().soundManager; }

// Gives null for an index outside the columns; index 0 is the rightmost one.
engine::Node* VocabPassController::columnNode(int k) const {
  if (k < 0 || k >= static_cast<int>(columnNodes_.size())) return nullptr;
  return columnNodes_[static_cast<std::size_t>(k)].get();
}

void VocabPassController::SetRemainingText(int value) {
  if (engine::Node* n = remaining_.get())
    ui::setLabelText(*n, std::string(kRemainingCaption) + std::to_string(value));
}

void VocabPassController::buildScene() {
  engine::Node& r = root();
  ui::screenFill(r, "VpBackground", kBackground, true);
  machine_ = &ui::picture(r, "VpMachine", "VpMachine", kMachineSize, kMachinePosition);
  engine::Node& holder = r.createChild("VpColumns");
  holder.setPosition(kColumnsPosition);
  columnsHolder_ = &holder;
  engine::Node& questions = r.createChild("VpQuestions");
  questions.setPosition(kQuestionPosition);
  questionHolder_ = &questions;
  remaining_ = &ui::label(r, "VpRemaining", "", kRemainingPosition,
                          {kRemainingFontSize, ui::kIvory, 0, true, engine::TextAlign::Center});

  vpHintScrollManager = std::make_unique<VP_Hint_ScrollManager>(
      questions, [this] { sound().PlayVocabPassHorizontalScrollViewSweep(); });
  hintManager = std::make_unique<VocabPass_HintManager>(*this);

  // The row's node belongs to vpHintScrollManager, so the manager has to exist before the drag
  // handlers can be attached. The row is fed sideways steps, unlike the letter columns, which
  // follow the distance from the press.
  engine::Node& row = *vpHintScrollManager->scrollPanel.get();
  row.setHitShape(engine::HitShape::rectangle({900, 300}));
  onDrag(
      row,
      {
          .begin = [this](const engine::PointerEventData&) { vpHintScrollManager->StartDrag(); },
          .drag =
              [this](const engine::PointerEventData& e) { vpHintScrollManager->Drag(e.delta.x); },
          .end = [this](const engine::PointerEventData&) { vpHintScrollManager->EndDrag(); },
      });

  auto& next = ui::button(r, "VpNextBox", "VpArrow", kArrowSize, kNextPosition);
  // Both arrows share one picture, and the half turn makes this one point the other way.
  next.setRotation(180);
  onTap(next, [this](const engine::PointerEventData&) { hintManager->ShowNextHintBox(); });
  auto& previous = ui::button(r, "VpPreviousBox", "VpArrow", kArrowSize, kPreviousPosition);
  onTap(previous, [this](const engine::PointerEventData&) { hintManager->ShowPreviousHintBox(); });

  ui::LabelStyle hintStyle{kHintFontSize, ui::kWhite, 380, true, engine::TextAlign::Center};
  auto& letterHint = ui::button(r, "VpLetterHint", "VpHintButton_Letter", kHintButtonSize,
                                kLetterHintPosition, kLetterHintText, hintStyle);
  onTap(letterHint, [this](const engine::PointerEventData&) { hintManager->UseLetterHint(); });
  auto& wordHint = ui::button(r, "VpWordHint", "VpHintButton_Word", kHintButtonSize,
                              kWordHintPosition, kWordHintText, hintStyle);
  onTap(wordHint, [this](const engine::PointerEventData&) { hintManager->UseVocabHint(); });
}

// Asks for half of the words, capped by the quantity's upper bound but at least 3. With _3_UpTo_6,
// 30 words give 15, capped to 6, and 4 words give 2, raised to 3. The result can exceed the number
// of words, so RefreshGame limits it again.
int VocabPassController::computeNeeded() const {
  const int words = static_cast<int>(vocabPassData.possibleVocabs.size());
  int half = words / 2;
  switch (vocabPassData.quantity) {
    case VocabPassData::Quantity::_3_UpTo_6:
      half = std::min(half, 6);
      break;
    case VocabPassData::Quantity::_7_UpTo_10:
      half = std::min(half, 10);
      break;
    case VocabPassData::Quantity::_11_UpTO_15:
      half = std::min(half, 15);
      break;
    case VocabPassData::Quantity::MoreThan_16:
      break;
  }
  return std::max(half, 3);
}

// Sets up a normal level in two stages: the goal, answers and empty columns now, the letters after
// SetUpAfter's pause. If no usable level comes back it shows a message and leaves levelReady
// false, which keeps CheckForCorrectAnswer idle.
void VocabPassController::RefreshGame() {
  foundBefore.clear();
  LevelContentManager& content = *refs().contentManager;
  ProgressData& progress = *refs().progressManager;
  std::optional<VocabPassData::Content> level;
  level = content.ChooseVocabPassLevel(details, details.pointInformation->mapId, progress);
  if (!level || level->possibleVocabs.empty() || level->vocabLength <= 0) {
    HandyLogger::Reference().Log("VocabPass: no level can be played at this point");
    ui::label(root(), "VpNoLevel", kNoLevelText, kNoLevelPosition,
              {48, ui::kIvory, 900, false, engine::TextAlign::Center});
    return;
  }
  vocabPassData = *level;
  clues_ = details.pointDetails->description;
  const bool randomLevel = details.pointDetails->randomContent;
  const int words = static_cast<int>(vocabPassData.possibleVocabs.size());
  // Only a random level is won with part of its words; an authored one needs all of them.
  answerNeedToPassLevel = randomLevel ? computeNeeded() : words;
  // A level of fewer words than the lower bound of 3 could never be won.
  answerNeedToPassLevel = std::min(answerNeedToPassLevel, words);
  rewardMultiplier = answerNeedToPassLevel;
  contentColumnSize = vocabPassData.vocabLength;
  contentRowSize = answerNeedToPassLevel;
  switch (details.pointDetails->puzzleDifficulty) {
    case PuzzleDifficulty::Normal:
      machineSkin = MachineSkin::VIOLET;
      break;
    case PuzzleDifficulty::Hard:
      machineSkin = MachineSkin::BRONZE;
      break;
    default:
      machineSkin = MachineSkin::GOLDEN;
      break;
  }
  answers.clear();
  // With clues only the first needed words are in play and each must be found. Without them every
  // word is accepted until the goal is met: 20 words with a goal of 10 give 10 answers with clues
  // and 20 without.
  const int take = withClues() ? answerNeedToPassLevel : words;
  for (int i = 0; i < take; ++i)
    answers.push_back(vocabPassData.possibleVocabs[static_cast<std::size_t>(i)].vocab);
  hintManager->LoadRecord();
  makeColumns(contentColumnSize);
  applySkin();
  machineAnimation = "VP_Top_Golden_Neon_Win_Blink";
  sound().PlayVocabPassStartMachineSound();
  levelReady = true;
  start(SetUpAfter());
}

engine::Routine VocabPassController::SetUpAfter() {
  co_await engine::Wait{kSetUpSeconds};
  CreateLevel();
}

// Builds the column nodes and their managers, still without tiles, which CreateTiles adds later.
// Nodes and managers are reversed together so that one index always means the same column.
void VocabPassController::makeColumns(int count) {
  engine::Node& holder = *columnsHolder_.get();
  const ColumnLayout layout = layoutFor(count);
  const float tile = layout.tile * kLayoutScale;
  const float spacing = layout.spacing * kLayoutScale;
  const float pitch = tile + spacing;
  std::vector<std::unique_ptr<Scroll_Manager>> made;
  std::vector<engine::NodeRef> nodes;
  for (int i = 0; i < count; ++i) {
    // Made left to right; reversed below so that element 0 is the rightmost.
    engine::Node& column = holder.createChild("Column");
    // Centres the row of columns on the holder: three columns with a pitch of 249.2 stand at
    // -249.2, 0 and 249.2.
    column.setPosition({(static_cast<float>(i) - static_cast<float>(count - 1) / 2) * pitch, 0});
    column.setHitShape(engine::HitShape::rectangle({pitch, kWindowHeight}));
    auto manager = std::make_unique<Scroll_Manager>(
        column, [this] { sound().PlayVocabPassVerticalScrollViewSweep(); });
    manager->tileSize = tile;
    manager->tileSpacing = spacing;
    // A tile centred this far from the line touches the window's edge, so fading starts as it
    // begins to leave: 380 - 119 = 261 for a 238 tile.
    manager->windowHalfHeight = kWindowHeight / 2 - tile / 2;
    // The raw pointer stays valid when the vector is reversed and moved, because the manager
    // itself lives on the heap.
    Scroll_Manager* m = manager.get();
    // Shared by the begin and drag handlers, so that each drag step knows where the strip stood at
    // the press.
    auto pressOffset = std::make_shared<float>(0);
    onDrag(column,
           {
               .begin =
                   [m, pressOffset](const engine::PointerEventData&) {
                     *pressOffset = m->offset();
                     m->StartDrag();
                   },
               .drag =
                   [m, pressOffset](const engine::PointerEventData& e) {
                     // The press may have been refused, or the columns locked in the middle of a
                     // drag; the remaining movement is then ignored.
                     if (!m->dragging) return;
                     // Aims at the press offset plus the whole finger travel, not at a sum of
                     // steps, so travel past the end is not lost. From offset 0 with a limit of
                     // 249, a finger at 300 holds the strip at 249, and it moves again only once
                     // the finger is back below 249.
                     m->Drag(*pressOffset + (e.canvasPosition.y - e.pressPosition.y) - m->offset());
                   },
               .end = [m](const engine::PointerEventData&) { m->EndDrag(); },
           });
    made.push_back(std::move(manager));
    nodes.push_back(&column);
  }
  std::reverse(made.begin(), made.end());
  std::reverse(nodes.begin(), nodes.end());
  scroll_Managers = std::move(made);
  columnNodes_ = std::move(nodes);
  // Named after the reversal, so the number in the name equals the index.
  for (std::size_t k = 0; k < columnNodes_.size(); ++k)
    if (engine::Node* n = columnNodes_[k].get()) n->setName("VpColumn" + std::to_string(k));
  CreateColumnsAndRows();
  layoutColumns();
}

// Gives every column an empty letter list, so the loops over _columns also visit columns that
// receive no letters.
void VocabPassController::CreateColumnsAndRows() {
  _columns.clear();
  for (int k = 0; k < contentColumnSize; ++k) _columns[k] = {};
}

void VocabPassController::layoutColumns() {
  engine::Node& holder = *columnsHolder_.get();
  const float tile = layoutFor(contentColumnSize).tile * kLayoutScale;
  engine::Node& line =
      ui::picture(holder, "VpCenterLine", "VpCenterLine", {kCenterLineSize.x, tile + 44}, {0, 0});
  // Keeps the line behind none of the columns in sibling order, which is why this runs after they
  // are made.
  line.setAsLastSibling();
}

void VocabPassController::applySkin() {
  engine::Node* m = machine_.get();
  if (!m) return;
  switch (machineSkin) {
    case MachineSkin::GOLDEN:
      m->setColor({1, 0.9f, 0.6f, 1});
      break;
    case MachineSkin::VIOLET:
      m->setColor({0.78f, 0.6f, 1, 1});
      break;
    case MachineSkin::BRONZE:
      m->setColor({0.95f, 0.68f, 0.45f, 1});
      break;
  }
}

const Letters::Letter* VocabPassController::GetLetterByChar(const std::string& c) const {
  return alphabet.Find(c);
}

// Keeps the first of equal letters and their order. Words that share a letter at one position need
// just one tile for it: شاد and شام leave a single ش, a single ا, and د with م.
void VocabPassController::RemoveDuplicatesInColumns() {
  for (auto& [k, letters] : _columns) {
    std::vector<std::string> distinct;
    for (const std::string& l : letters)
      if (std::find(distinct.begin(), distinct.end(), l) == distinct.end()) distinct.push_back(l);
    letters = std::move(distinct);
  }
}

// Shuffles each column by itself; the argument is not used. Call it before CreateTiles, as the
// tiles take their order from _columns.
void VocabPassController::RandomizeContent(const std::string&) {
  for (auto& [k, letters] : _columns) {
    const int n = static_cast<int>(letters.size());
    const std::vector<int> order = Randomizer::CreateUniqueRandomInts(0, n, n);
    std::vector<std::string> shuffled;
    for (int i : order) shuffled.push_back(letters[static_cast<std::size_t>(i)]);
    letters = std::move(shuffled);
  }
}

// Draws one start index per column and redraws, reshuffling each time, while the row spells an
// answer. The attempts are bounded because some content leaves no choice: with a single answer
// each column holds one letter, so each draw spells it. At the limit of 8 per answer one last row
// is drawn and kept without a check.
void VocabPassController::FindUnmeaningVocab() {
  // The start row is drawn here and kept from spelling an answer, so no word
  // is found before the player moves a column.
  const int limit = 8 * static_cast<int>(answers.size());
  std::vector<int> starts;
  std::string row;
  auto draw = [&] {
    starts.clear();
    row.clear();
    for (int k = 0; k < contentColumnSize; ++k) {
      const auto& letters = _columns[k];
      const int p = Randomizer::GetRandomInt(0, std::max(static_cast<int>(letters.size()), 1));
      starts.push_back(p);
      if (p < static_cast<int>(letters.size())) row += letters[static_cast<std::size_t>(p)];
    }
  };
  draw();
  while (std::find(answers.begin(), answers.end(), row) != answers.end()) {
    if (unmeaningFinderCounter >= limit) {
      RandomizeContent(row);
      draw();
      HandyLogger::Reference().Log("Cant find unmeaning vocab");
      break;
    }
    ++unmeaningFinderCounter;
    HandyLogger::Reference().Log("Try ...");
    RandomizeContent(row);
    draw();
  }
  HandyLogger::Reference().Log("Found Unmeaning vocab : " + row);
  // The indexes refer to the present order of _columns, so the letters must not be shuffled again
  // before the tiles are made.
  for (int k = 0; k < contentColumnSize && k < static_cast<int>(scroll_Managers.size()); ++k)
    scroll_Managers[static_cast<std::size_t>(k)]->firstTimeTileIndex =
        starts[static_cast<std::size_t>(k)];
}

// The order matters: duplicates go before the shuffle, the start row is chosen from the shuffled
// letters, and only then are tiles made and columns started. Word letter k goes to column k, and
// letters beyond the last column are dropped.
void VocabPassController::CreateLevel() {
  CreateColumnsAndRows();
  for (const std::string& answer : answers) {
    const auto letters = engine::utf8::letterTexts(answer);
    for (int k = 0; k < static_cast<int>(letters.size()) && k < contentColumnSize; ++k)
      _columns[k].push_back(letters[static_cast<std::size_t>(k)]);
  }
  RemoveDuplicatesInColumns();
  RandomizeContent({});
  FindUnmeaningVocab();
  CreateTiles();
  InitialColumns();
}

void VocabPassController::CreateTiles() {
  for (int k = 0; k < contentColumnSize && k < static_cast<int>(scroll_Managers.size()); ++k) {
    Scroll_Manager& column = *scroll_Managers[static_cast<std::size_t>(k)];
    const auto& letters = _columns[k];
    for (std::size_t i = 0; i < letters.size(); ++i) {
      // A letter missing from the table still gets a tile, but a blank one that CurrentWord skips
      // and that is not counted in activeLettersCount.
      const bool known = alphabet.allLetters.empty() || GetLetterByChar(letters[i]) != nullptr;
      VP_Tile& tile = column.AddTile(letters[i], known);
      engine::Node& node = *tile.node.get();
      node.setName("VpTile" + std::to_string(k) + "_" + std::to_string(i));
      tile.letterImage = LetterTile::Dress(node, known ? letters[i] : "", column.tileSize,
                                           Scroll_Manager::kTileLook)
                             .letterNode();
      if (known) ++column.activeLettersCount;
    }
  }
}

void VocabPassController::InitialColumns() { start(StartColumns()); }

// Starts the columns one after another from the right, with a gap between them but none after the
// last.
engine::Routine VocabPassController::StartColumns() {
  for (std::size_t k = 0; k < scroll_Managers.size(); ++k) {
    scroll_Managers[k]->InitialColumn();
    if (k + 1 < scroll_Managers.size()) co_await engine::Wait{kColumnStartGap};
  }
  // Has to follow the last InitialColumn, which would otherwise choose its own start tile and
  // replace the tutorial's slide.
  if (tutorialMission_) SetScrollManagersForTutorial();
}

// Joins the centred letters from column 0 upwards, which is the reading order. Tiles without a
// known letter add nothing, so the word can be shorter than the row.
std::string VocabPassController::CurrentWord() {
  std::string word;
  for (int k = 0; k < contentColumnSize && k < static_cast<int>(scroll_Managers.size()); ++k) {
    VP_Tile* tile = scroll_Managers[static_cast<std::size_t>(k)]->CenterTile();
    if (tile && tile->hasLetter) word += tile->letterText;
  }
  return word;
}

// Judges the row after a column is released. With clues only the word of the question box on show
// counts, so spelling another answer does nothing yet; without clues any remaining answer counts.
void VocabPassController::CheckForCorrectAnswer() {
  if (!levelReady) return;
  for (const auto& column : scroll_Managers)
    if (column->tiles.empty()) return;  // the columns are not filled yet
  const std::string word = CurrentWord();
  VP_HintBox* shown = vpHintScrollManager->GetActiveHintBox();
  const bool isShown = shown && shown->reservedAnswer == word;
  if (isShown && std::find(foundBefore.begin(), foundBefore.end(), word) != foundBefore.end()) {
    start(FoundVocabBeforeEffect());
    return;
  }
  const bool counts =
      withClues() ? isShown : std::find(answers.begin(), answers.end(), word) != answers.end();
  if (counts && std::find(foundBefore.begin(), foundBefore.end(), word) == foundBefore.end()) {
    // Recorded here and not in the routine, so a second check cannot count the same word again
    // while the effects are still playing.
    foundBefore.push_back(word);
    start(VocabFound(word));
    sound().PlayVocabPassCorrectAnswer();
    NextStepForTutorial();
  }
  // finished() keeps a win from being shown and reported twice.
  if (answerNeedToPassLevel == 0 && !finished()) {
    ShowWinAnimations();
    reportWin();
  }
}

void VocabPassController::reportWin() {
  if (!details.isSet()) return;
  const PointDetails& d = *details.pointDetails;
  services().analytics->progressionEvent(
      engine::ProgressionStatus::Complete, "Map",
      AnalyticsIds::Number(details.pointInformation->mapId),
      "Level_" + AnalyticsIds::Number(d.levelNumber) + "_Id_" + AnalyticsIds::Number(d.levelId));
  services().analytics->designEvent("Finished_Levels:" + AnalyticsIds::Number(d.levelNumber));
}

void VocabPassController::tileEffect(VP_Tile& tile, engine::Color colour, bool whiteLetter) {
  engine::Node* node = tile.node.get();
  if (!node) return;
  LetterTile look(*node, Scroll_Manager::kTileLook);
  look.SetTint(colour);
  if (whiteLetter) look.SetLetterColor(Scroll_Manager::kTileLook.letterOnDark);
  look.Pop(tweens());
}

// Takes the word by value because the routine outlives the caller's local string. The columns are
// locked first so that the tiles being coloured stay on the line, and the unlock comes only after
// the staggered colouring and a further wait.
engine::Routine VocabPassController::VocabFound(std::string correctAnswer) {
  post(this, NotificationsName::DisableEventTriggers);
  if (answerNeedToPassLevel > 0) --answerNeedToPassLevel;
  hintManager->SetQuestionBoxSolved(correctAnswer);
  // A found word leaves the list, so without clues spelling it again no longer matches.
  answers.erase(std::remove(answers.begin(), answers.end(), correctAnswer), answers.end());
  for (std::size_t k = 0; k < scroll_Managers.size(); ++k) {
    if (VP_Tile* tile = scroll_Managers[k]->CenterTile(); tile && tile->hasLetter)
      tileEffect(*tile, kCorrectTile, false);
    co_await engine::Wait{0.1};
  }
  machineAnimation = "VP_Middle_Win_Blink";
  engine::Node& burst = root().createChild("VpCoinBurst");
  burst.setPosition(kCoinBurstPosition);
  coinBurst_ = &burst;
  for (int i = 0; i < 6; ++i) {
    // 1.047 radians is about 60 degrees, so the six coins spread round a full turn. The path is a
    // flattened oval lowered by 80: coin 0 lands at (260, -80).
    const float angle = static_cast<float>(i) * 1.047f;
    engine::Node& coin = ui::picture(burst, "Coin", "Coin", {70, 70});
    tweens()
        .jumpLocal(coin, {std::cos(angle) * 260, std::sin(angle) * 120 - 80}, 160, 1, 0.9)
        .setOwner(coin);
    tweens().fade(coin, 0, 1.2).setDelay(0.6).setOwner(coin);
  }
  // Holds a NodeRef and looks the node up again, since the burst may already be gone when the
  // delay ends.
  tweens().delay(kCoinBurstSeconds).setOwner(burst).onComplete([ref = engine::NodeRef(&burst)] {
    if (engine::Node* n = ref.get()) n->destroy();
  });
  co_await engine::Wait{kFoundUnlockSeconds};
  // After the last word the machine is shutting down: its columns stay still.
  if (!finished()) post(this, NotificationsName::EnableEventTriggers);
}

// Colours the tiles in turn like a new word, but does not lock the columns, so each centre tile is
// looked up when its turn comes.
engine::Routine VocabPassController::FoundVocabBeforeEffect() {
  for (std::size_t k = 0; k < scroll_Managers.size(); ++k) {
    if (VP_Tile* tile = scroll_Managers[k]->CenterTile(); tile && tile->hasLetter)
      tileEffect(*tile, repetitiveColor, true);
    co_await engine::Wait{0.1};
  }
}

// Shows the win without calling reportWin, so no analytics events are sent from here.
void VocabPassController::LevelSolvedBefore() { ShowWinAnimations(); }

// Finish receives WinSequence as a routine, so the skin's win animation set below shows during its
// opening pause and gives way to the shutdown afterwards.
void VocabPassController::ShowWinAnimations() {
  if (finished()) return;
  // The star, the map booking and the held back key come at once; the popup
  // opens when the columns have left.
  Finish(MiniGameResult::OneStarWon(PuzzleType::VocabPass, details, RewardCount()), WinSequence());
  hintManager->SetPuzzleSolved();
  post(this, NotificationsName::DisableEventTriggers);
  switch (machineSkin) {
    case MachineSkin::GOLDEN:
      machineAnimation = "VP_Win_Golden";
      break;
    case MachineSkin::VIOLET:
      machineAnimation = "VP_Win_Violet";
      break;
    case MachineSkin::BRONZE:
      machineAnimation = "VP_Win_Bronze";
      break;
  }
}

engine::Routine VocabPassController::WinSequence() {
  co_await engine::Wait{kWinPauseSeconds};
  sound().StopMusic();
  machineAnimation = "VP_ShutDown_Machine";
  for (auto& column : scroll_Managers) {
    // Sends the column downwards and refuses further drags; its own Update does the moving, so the
    // gap below only staggers the departures.
    column->SetScrollPosOutside(-2000);
    sound().PlayVocabPassVerticalScrollViewSweep();
    co_await engine::Wait{kColumnLeaveGap};
  }
}

// ---- tutorial

void VocabPassController::CreateTutorialMission() {
  tutorialMission_ = true;
  vocabPassData = {};
  vocabPassData.withDescription = true;
  vocabPassData.difficulty = VocabPassData::Difficulty::Easy;
  vocabPassData.vocabLength = 3;
  vocabPassData.difficultyPoint = 1;
  vocabPassData.possibleVocabs = {{"شاد", "خوشحال", VocabDifficulty::Easy},
                                  {"شام", "آخرین وعده خوراک", VocabDifficulty::Easy}};
  // The mission is played with its clues whatever the point says.
  clues_ = true;
  rewardMultiplier = 2;
  answerNeedToPassLevel = 2;
  contentColumnSize = 3;
  contentRowSize = 2;
  machineSkin = MachineSkin::GOLDEN;
  answers = {"شاد", "شام"};
  hintManager->LoadRecord();
  makeColumns(3);
  applySkin();
  sound().PlayVocabPassStartMachineSound();
  levelReady = true;
  start(MissionAfter());
}

engine::Routine VocabPassController::MissionAfter() {
  co_await engine::Wait{kSetUpSeconds};
  CreateMissionLevel();
}

// Leaves out the shuffle and the start row search, because the tutorial relies on known positions.
// Index 0 in each column spells شاد, yet nothing is counted, since a check is posted only when a
// drag ends.
void VocabPassController::CreateMissionLevel() {
  CreateColumnsAndRowsForTutorial();
  RemoveDuplicatesInColumns();
  CreateTiles();
  for (auto& column : scroll_Managers) column->firstTimeTileIndex = 0;
  InitialColumns();
}

void VocabPassController::CreateColumnsAndRowsForTutorial() {
  CreateColumnsAndRows();
  // The second text is not an answer. It puts ض beside ش in column 0 and م beside د in column 2,
  // so both answers can be spelled and a wrong first letter is at hand.
  for (const char* text : {"شاد", "ضام"}) {
    const auto letters = engine::utf8::letterTexts(text);
    for (int k = 0; k < static_cast<int>(letters.size()) && k < contentColumnSize; ++k)
      _columns[k].push_back(letters[static_cast<std::size_t>(k)]);
  }
}

// Leaves the row at ضاد, one column away from شاد: ض is at index 1 of the first column and د at
// index 0 of the third. A letter that is not found gives -1, which becomes tile 0. The columns
// then refuse drags until their triggers are enabled again.
void VocabPassController::SetScrollManagersForTutorial() {
  if (scroll_Managers.size() < 3) return;
  Scroll_Manager& first = *scroll_Managers[0];
  first.MoveToAnswerPosition(std::max(first.GetTileIndexPosByCharacter("ض"), 0));
  Scroll_Manager& third = *scroll_Managers[2];
  third.MoveToAnswerPosition(std::max(third.GetTileIndexPosByCharacter("د"), 0));
  for (auto& column : scroll_Managers) column->DisableEventTriggers();
}

void VocabPassController::NextStepForTutorial() { TellTutorial(tutorial::WordFound{}); }

}  // namespace kalvor
