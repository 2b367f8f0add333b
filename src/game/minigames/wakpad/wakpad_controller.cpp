/*
 * Runs the Wakpad board by joining three parts: play_ holds the rules and the progress, ui_ the
 * effects and the clue, and dragAndDrop_ the moves of the tiles. A spin flashes clues and letters,
 * then settles the real letters and checks them; a swap by the player leads to the same check. A
 * correct word plays a wave and spins the next one, or ends in the final result. tiles_ is indexed
 * by tile id while play_->tiles is in slot order, so code going from a slot to a node passes
 * through the id.
 */
#include "game/minigames/wakpad/wakpad_controller.h"

#include <algorithm>
#include <utility>

#include "engine/analytics.h"
#include "game/content/level_content_manager.h"
#include "game/core/analytics_ids.h"
#include "game/core/flow_interfaces.h"
#include "game/core/handy_logger.h"
#include "game/core/level_manager.h"
#include "game/core/randomizer.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/progress_data.h"
#include "game/shell/popup_manager.h"
#include "game/shell/sound_manager.h"
#include "game/shell/widgets.h"
#include "game/tutorial/tutorial_hooks.h"

namespace kalvor {

namespace {

using engine::Vec2;

constexpr engine::Color kSolvedTile{0, 1, 0, 1};
constexpr engine::Color kLetterColour{0, 0, 0, 1};
constexpr float kLetterScale = 0.62f;
constexpr float kRowWidth = 740;
constexpr Vec2 kNoGamePosition{540, 960};
// Persian for: no word was found for this machine, go back to the map with the back button. The
// pieces join into one string.
constexpr std::string_view kNoGameText =
    "واژه‌ای برای این ماشین پیدا نشد؛ با دکمهٔ بازگشت "
    "به "
    "نقشه "
    "برگردید.";

// Tile size and gap by the number of letters, so that the row fits the window.
struct TileLayout {
  float size;
  float gap;
};
// Five letters take 5 * 135 + 4 * 14 = 731, just inside kRowWidth of 740. A changed size or gap
// has to keep that sum within the row.
TileLayout layoutFor(int letters) {
  switch (letters) {
    case 3:
      return {190, 20};
    case 4:
      return {160, 16};
    case 5:
      return {135, 14};
    case 6:
      return {112, 12};
    default:
      return {96, 10};
  }
}

SoundManager& sound() { return *refs().soundManager; }

}  // namespace

BoardBuilder WakpadController::Builder(Setup setup) {
  // The setup is captured by value, because the returned builder runs after this call has ended.
  return [setup](ShellContext context, engine::Node& layerRoot,
                 LoadedPoint point) -> std::unique_ptr<MiniGameBoard> {
    return std::make_unique<WakpadController>(context, layerRoot, point, setup);
  };
}

WakpadController::WakpadController(ShellContext context, engine::Node& layerRoot, LoadedPoint point,
                                   Setup setup)
    : MiniGameBoard(context), point_(point) {
  if (setup.letters) alphabet_ = *setup.letters;
  root_ = &addRoot(layerRoot, "WakpadBoard");
  // Both early returns leave play_, ui_ and dragAndDrop_ null, which is why the methods that can
  // be called from outside test play_ first.
  if (!point_.isSet()) {
    HandyLogger::Reference().Log("Wakpad: the board was loaded without a point");
    showNoGame(kNoGameText);
    return;
  }
  const PointDetails& details = *point_.pointDetails;
  const bool tutorial = TutorialPhaseIs(TutorialPhase::Wakpad);
  const WakpadPlay::Settings settings = WakpadPlay::Settings::FromPoint(details, tutorial);
  if (settings.maxScore < 1 || settings.puzzleSize < 1) {
    HandyLogger::Reference().Log("Wakpad: the point asks for " + std::to_string(settings.maxScore) +
                                 " words of " + std::to_string(settings.puzzleSize) + " letters");
    showNoGame(kNoGameText);
    return;
  }
  ProgressData& progress = *refs().progressManager;
  play_ =
      std::make_unique<WakpadPlay>(settings, WakpadPlay::ContentFrom(*refs().contentManager),
                                   progress.LoadWakpadProgressData(), WakpadPlay::SaveTo(progress));

  // Takes play_->timer, so play_ has to exist before it.
  ui_ = std::make_unique<Wakpad_UIAndEffects>(owner(), tweens(), root(), play_->timer,
                                              wakpad::SkinFor(settings.puzzleDifficulty));
  // The drag manager knows tiles only by id; these callbacks turn its decisions into changes on
  // the nodes. Each one looks the tile up again and does nothing when the tile or its node is
  // gone.
  Wakpad_DragAndDropManager::View view;
  view.setBackground = [this](int id, engine::Color c) {
    if (Wakpad_Tile* t = tile(id)) t->tile.SetTint(c);
  };
  view.lift = [this](int id) {
    if (Wakpad_Tile* t = tile(id))
      if (engine::Node* n = t->tile.node()) {
        n->setAsLastSibling();
        // With its raycast off, the lifted tile no longer catches the pointer, so the tile beneath
        // can receive the drop. The lower callback turns it on again.
        n->setRaycast(false);
      }
  };
  view.lower = [this](int id) {
    if (Wakpad_Tile* t = tile(id))
      if (engine::Node* n = t->tile.node()) n->setRaycast(true);
  };
  view.returnHome = [this](int id) {
    if (Wakpad_Tile* t = tile(id))
      if (engine::Node* n = t->tile.node()) n->setPosition(slotPosition(play_->SlotOf(id)));
  };
  // Both places come from play_->SlotOf: the tile the player moved jumps to its slot, while the
  // other one glides. SwapTiming starts even if a node is missing, because it reports the steps of
  // the swap back to the manager.
  view.swapStarted = [this](int selected, int target) {
    if (Wakpad_Tile* s = tile(selected))
      if (engine::Node* n = s->tile.node()) n->setPosition(slotPosition(play_->SlotOf(selected)));
    if (Wakpad_Tile* t = tile(target))
      if (engine::Node* n = t->tile.node())
        own(tweens().moveLocal(*n, slotPosition(play_->SlotOf(target)), wakpad::kGlideSeconds));
    start(SwapTiming());
  };
  view.checkAnswer = [this] {
    NotificationCenter::DefaultCenter().PostNotification(this,
                                                         NotificationsName::CheckForCorrectAnswer);
  };
  dragAndDrop_ = std::make_unique<Wakpad_DragAndDropManager>(*play_, std::move(view));

  // Needs both ui_ for the holder and play_ for the order of the slots.
  buildTiles(settings.puzzleSize);
  if (engine::Node* spin = ui_->spinButton())
    onTap(*spin, [this](const engine::PointerEventData&) { SpinTitles(true); });

  SetHandler(NotificationsName::CheckForCorrectAnswer, [this] { CheckForCorrectAnswer(); });
  observe(*this, NotificationsName::CheckForCorrectAnswer);
  ui_->SetAnswerSlider(play_->maxScore);
  ui_->ShowPreviousClaimedStar(play_->_progressData.PreviousClaimedStar);
  play_->FillContent();
  // Leaving here means no countdown, no frame updates and no first spin.
  if (!play_->hasContent()) {
    // The machine stands still and says why; the back key leads to the map.
    ui_->SetClue(kNoGameText);
    return;
  }
  // The countdown and the ring run only while the board is on screen.
  countdown_.onTick = [this](int secondsLeft) { onSecondsLeft(secondsLeft); };
  countdown_.onEnd = [this] { onSecondsLeft(0); };
  addUpdate(countdown_.Ticker());
  addUpdate([this](const engine::Time& time) {
    if (play_ && play_->timer.timerDecreasing) play_->timer.AdvanceColour(time.delta());
    if (ui_) ui_->Update(time.delta());
  });
  sound().PlayWakpadStartMachine();
  start(SetUpAfter());
}

// The drag manager refers to play_ and its callbacks use this board, so it goes first, while the
// other members still live.
WakpadController::~WakpadController() { dragAndDrop_.reset(); }

// Writes straight under the root because ui_ does not exist yet on the paths that call it.
void WakpadController::showNoGame(std::string_view text) {
  ui::label(root(), "WakpadNoGame", text, kNoGamePosition,
            {48, ui::kIvory, 900, false, engine::TextAlign::Center});
}

// ---- tiles

void WakpadController::buildTiles(int count) {
  const TileLayout layout = layoutFor(count);
  tileSize_ = layout.size;
  tilePitch_ = layout.size + layout.gap;
  engine::Node& holder = ui_->tileHolder();
  LetterTileStyle style;
  style.letterScale = kLetterScale;
  style.plain = engine::Color::white();
  for (int id = 0; id < count; ++id) {
    Wakpad_Tile t;
    t.id = id;
    t.tile = LetterTile::Make(holder, "WakpadTile" + std::to_string(id), "", tileSize_, {}, style);
    engine::Node& node = *t.tile.node();
    node.setHitShape(engine::HitShape::rectangle({tileSize_, tileSize_}));
    // The begin and drag handlers each hold their own copy of the captures; the shared pointer
    // lets both see the same start position.
    auto pressX = std::make_shared<float>(0);
    const engine::NodeRef ref(&node);
    onDrag(node,
           {.begin =
                [this, id, pressX, ref](const engine::PointerEventData&) {
                  if (engine::Node* n = ref.get()) *pressX = n->position().x;
                  dragAndDrop_->BeginDrag(id);
                },
            .drag =
                [this, id, pressX, ref](const engine::PointerEventData& e) {
                  engine::Node* n = ref.get();
                  // When the manager refuses the drag, the tile stays where it is.
                  if (!n || !dragAndDrop_->Drag(id)) return;
                  // Along the row only: the height stays.
                  const float half = kRowWidth / 2;
                  // Measured from the press point rather than added up event by event, so clamping
                  // loses nothing. A tile pressed at 100 with the pointer 300 further right would
                  // reach 400 and is held at 370.
                  const float x =
                      std::clamp(*pressX + (e.canvasPosition.x - e.pressPosition.x), -half, half);
                  n->setPosition({x, n->position().y});
                },
            .end = [this, id](const engine::PointerEventData&) { dragAndDrop_->EndDrag(id); },
            .drop = [this, id](const engine::PointerEventData&) { dragAndDrop_->DropOn(id); }});
    onTap(node, [this, id](const engine::PointerEventData&) { dragAndDrop_->Tap(id); });
    tiles_.push_back(std::move(t));
  }
  // Only now, since slotPosition centres the row by the full number of tiles.
  placeTiles();
}

// Slot 0 is the rightmost. Five tiles at a pitch of 149 run from 298 for slot 0 to -298 for slot
// 4.
Vec2 WakpadController::slotPosition(int slot) const {
  const int n = static_cast<int>(tiles_.size());
  return {(static_cast<float>(n - 1) / 2 - static_cast<float>(slot)) * tilePitch_, 0};
}

void WakpadController::placeTiles() {
  for (int slot = 0; slot < static_cast<int>(play_->tiles.size()); ++slot)
    if (Wakpad_Tile* t = tile(play_->tiles[static_cast<std::size_t>(slot)].id))
      if (engine::Node* n = t->tile.node()) n->setPosition(slotPosition(slot));
}

// An id is the index in tiles_, as buildTiles assigns them in order; an unknown id gives null.
Wakpad_Tile* WakpadController::tile(int id) {
  if (id < 0 || id >= static_cast<int>(tiles_.size())) return nullptr;
  return &tiles_[static_cast<std::size_t>(id)];
}

// Goes from the slot to the id in play_, then to the node; null if either is out of range.
engine::Node* WakpadController::tileAt(int slot) const {
  if (!play_ || slot < 0 || slot >= static_cast<int>(play_->tiles.size())) return nullptr;
  const int id = play_->tiles[static_cast<std::size_t>(slot)].id;
  if (id < 0 || id >= static_cast<int>(tiles_.size())) return nullptr;
  return tiles_[static_cast<std::size_t>(id)].tile.node();
}

void WakpadController::showLetter(Wakpad_Tile& t, const std::string& letter) {
  t.letterCharacter = letter;
  t.tile.SetLetter(letter);
}

void WakpadController::showLetters() {
  for (const WakpadPlay::Tile& placed : play_->tiles)
    if (Wakpad_Tile* t = tile(placed.id)) showLetter(*t, placed.letterCharacter);
}

// ---- spin

engine::Routine WakpadController::SetUpAfter() {
  co_await engine::Wait{wakpad::kFirstSpinDelay};
  ready_ = true;
  SpinTitles(false);
}

// Used by the spin button (true) and by the automatic spins (false). play_ decides whether the
// spin counts, and a refused one leaves sound, clue and tiles untouched.
void WakpadController::SpinTitles(bool playerSpined) {
  if (!play_) return;
  const WakpadPlay::SpinShow show = play_->SpinTitles(playerSpined);
  if (!show.accepted) return;
  sound().PlayWakpadSpin();
  start(SpinLock());
  // A new spin replaces the running flashes. Otherwise two routines would write to the same clue
  // and tiles, and the older one would still reach SetTiles and its check.
  clueRoutine_.stop();
  passRoutine_.stop();
  clueRoutine_ = start(ClueFlash(show.clues, show.description));
  passRoutine_ = start(TilePasses(show.passes));
  // The first spin opens dragging and holds the clock back for a moment; later spins ask for the
  // clock at once, except in the tutorial.
  if (show.firstSpin) {
    dragAndDrop_->SwitchOn();
    start(TimerAfterFirstSpin());
  } else if (!play_->settings().tutorial) {
    StartDecreaseTimer();
  }
}

engine::Routine WakpadController::SpinLock() {
  co_await engine::Wait{wakpad::kSpinLockSeconds};
  if (play_) play_->SpinLockEnded();
}

// The parameters are copies because the routine goes on after SpinTitles and its SpinShow are
// gone. The description set at the end is the clue that stays.
engine::Routine WakpadController::ClueFlash(std::vector<std::string> clues,
                                            std::string description) {
  ui_->SetClue("");
  for (const std::string& clue : clues) {
    ui_->SetClue(clue);
    co_await engine::Wait{wakpad::kClueFlashSeconds};
  }
  co_await engine::NextFrame{};
  ui_->SetClue(description);
}

// Changes one tile per step, so 3 passes over 5 tiles take 15 steps. With an empty alphabet the
// letters stay as they are, but the waiting time is the same.
engine::Routine WakpadController::TilePasses(int passes) {
  spinning_ = true;
  const int letters =
      std::min(wakpad::kFlashLetterCount, static_cast<int>(alphabet_.allLetters.size()));
  for (int pass = 0; pass < passes; ++pass) {
    for (const WakpadPlay::Tile& placed : play_->tiles) {
      if (letters > 0)
        if (Wakpad_Tile* t = tile(placed.id))
          showLetter(
              *t,
              alphabet_.allLetters[static_cast<std::size_t>(Randomizer::GetRandomInt(0, letters))]
                  .letterText);
      co_await engine::Wait{wakpad::kTilePassStepSeconds};
    }
  }
  spinning_ = false;
  // The flashed letters were only for show; SetTiles gives the real ones and says whether they
  // already form the answer. They are shown before onChecked, so a wave runs over the right
  // letters.
  const WakpadPlay::Check check = play_->SetTiles();
  showLetters();
  onChecked(check);
}

engine::Routine WakpadController::TimerAfterFirstSpin() {
  co_await engine::Wait{wakpad::kTimerStartDelay};
  StartDecreaseTimer();
}

// ---- countdown

void WakpadController::startCountdown() {
  // Starts from what the timer in play_ has left, never below zero: a _puzzleTime of 60 with
  // _timer at 45 gives 15 seconds.
  countdown_.Start(std::max(0.0f, play_->timer._puzzleTime - play_->timer._timer));
  ui_->ShowTime();
}

// play_ may refuse, and then the visible countdown is not started either.
void WakpadController::StartDecreaseTimer() {
  if (!play_ || !play_->StartDecreaseTimer()) return;
  startCountdown();
}

// Does nothing once the timer has started, so a repeated call cannot restart the countdown.
void WakpadController::StartTimerAfterTutorial() {
  if (!play_ || play_->timerStarted) return;
  play_->StartCountdownAfterTutorial();
  startCountdown();
}

void WakpadController::StopDecreasingTimer() {
  if (play_) play_->StopDecreasingTimer();
  countdown_.Stop();
}

// The time is kept twice, in play_->timer and in countdown_, so both must get the same amount or
// the display and the end of the game drift apart.
void WakpadController::AddTime(float seconds) {
  play_->timer.AddTime(seconds);
  countdown_.AddTime(seconds);
  ui_->ShowTime();
}

void WakpadController::onSecondsLeft(int secondsLeft) {
  if (!play_) return;
  // play_ judges whether the time is up; the display is refreshed before the popup opens.
  const bool up = play_->SecondsLeft(secondsLeft);
  ui_->ShowTime();
  if (up) timeRanOut();
}

void WakpadController::timeRanOut() {
  countdown_.Stop();
  dragAndDrop_->SwitchOff();
  refs().popupManager->ShowUnfinishedLevelPopup();
}

// Without a ticket the level is given up. With one, dragging is switched on again, undoing
// timeRanOut, and the countdown restarts from the timer's remaining time.
void WakpadController::OnContinueButtonClicked() {
  if (!play_) return;
  switch (play_->ContinueWithTicket()) {
    case WakpadPlay::Continue::NotNow:
      return;
    case WakpadPlay::Continue::NoTicket:
      refs().levelManager->GiveUp();
      return;
    case WakpadPlay::Continue::Continued:
      dragAndDrop_->SwitchOn();
      startCountdown();
      return;
  }
}

// ---- the answer

bool WakpadController::CheckForCorrectAnswer() {
  if (!play_) return false;
  const WakpadPlay::Check check = play_->CheckForCorrectAnswer();
  onChecked(check);
  return check.correct;
}

// Shared by the check after a spin and the check after a swap; a wrong answer changes nothing
// here.
void WakpadController::onChecked(const WakpadPlay::Check& check) {
  if (!check.correct) return;
  if (check.starClaimed > 0) ui_->ClaimStar(check.starClaimed);
  if (check.won) {
    // The clock stops before the effects start, so time cannot run out during the closing wave.
    // The final result waits on its own delay beside SolvedEffects.
    StopDecreasingTimer();
    dragAndDrop_->SwitchOff();
    start(FinalResultAfter());
  }
  start(SolvedEffects(check.wordsRemain));
}

engine::Routine WakpadController::SolvedEffects(bool wordsRemain) {
  sound().PlayWakpadCorrectAnswer();
  if (wordsRemain) {
    ui_->CorrectAnswerEffects(false);
    ui_->ShowCoinEffect();
    ui_->MoveAnswerSlider(play_->score);
    // Extra time is given only while words remain; after the last word the countdown has already
    // been stopped.
    AddTime(static_cast<float>(wakpad::SolvedWordSeconds(play_->settings().puzzleSize)));
  }
  // The wave runs over the row as it stands now, first letter first.
  std::vector<engine::NodeRef> row;
  // Holds node references instead of pointers, because tiles may disappear during the waits below.
  for (int slot = 0; slot < static_cast<int>(play_->tiles.size()); ++slot)
    row.push_back(tileAt(slot));
  auto& t = tweens();
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (engine::Node* n = row[i].get()) {
      n->setColor(kSolvedTile);
      // Each tile shrinks to half and grows back once that ends. Neighbours start kWaveGapSeconds
      // apart, so their movements can overlap.
      own(t.scale(*n, 0.5f, wakpad::kWaveShrinkSeconds)).onComplete([ref = row[i], &t, this] {
        if (engine::Node* m = ref.get()) own(t.scale(*m, 1.0f, wakpad::kWaveGrowSeconds));
      });
    }
    if (i + 1 < row.size()) co_await engine::Wait{wakpad::kWaveGapSeconds};
  }
  // The loop ends as the last tile starts, so its full shrink and growth are waited out here.
  co_await engine::Wait{wakpad::kWaveShrinkSeconds + wakpad::kWaveGrowSeconds +
                        wakpad::kWaveAfterSeconds};
  // After the last word the bar moves only once the wave is over, the tiles keep the solved colour
  // and no further spin follows.
  if (!wordsRemain) {
    ui_->MoveAnswerSlider(play_->score);
    ui_->CorrectAnswerEffects(true);
    co_return;
  }
  for (const engine::NodeRef& ref : row)
    if (engine::Node* n = ref.get()) n->setColor(engine::Color::white());
  play_->SolvedEffectsEnded();
  // A spin of the player shortly before keeps the lock: the next word waits for it.
  co_await engine::Until{[this] { return !play_ || play_->playerCanUseSpinButton; }};
  SpinTitles(false);
}

engine::Routine WakpadController::FinalResultAfter() {
  co_await engine::Wait{wakpad::kFinalResultDelay};
  ShowFinalResult();
}

// The two reports must come in this order: the first one frame after the swap began, the second
// after the pause.
engine::Routine WakpadController::SwapTiming() {
  co_await engine::NextFrame{};
  dragAndDrop_->SwapFrameAfter();
  co_await engine::Wait{wakpad::kSwapPauseSeconds};
  dragAndDrop_->SwapPauseEnded();
}

// ---- the end

void WakpadController::ShowFinalResult() {
  if (!play_) return;
  // An empty result means there is nothing to finish, so neither the log nor Finish is reached.
  const std::optional<WakpadPlay::Result> result = play_->ShowFinalResult();
  if (!result) return;
  StopDecreasingTimer();
  dragAndDrop_->SwitchOff();
  HandyLogger::Reference().Log("Wakpad result: stars " + std::to_string(result->claimedStar) +
                               ", best before " + std::to_string(result->previousStar) +
                               ", words " + std::to_string(result->score));
  // The analytics event is sent for a first win only, not when the level is played again.
  if (result->firstWin)
    services().analytics->designEvent("Finished_Levels:" +
                                      AnalyticsIds::Number(play_->settings().levelNumber));
  // The stars above the best, the map's booking and the victory popup, at once.
  Finish(MiniGameResult{result->claimedStar, result->previousStar, wakpad::kStarCount,
                        result->score, point_, PuzzleType::Wakpad});
}

// Without a game this returns two quote characters, not an empty string.
std::string WakpadController::GetCurrentAnswer() const {
  return play_ ? play_->GetCurrentAnswer() : std::string("\"\"");
}

}  // namespace kalvor
