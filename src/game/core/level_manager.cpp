/*
 * Moves the game between its screens by cross-fading layers, and changes the flow state when a
 * fade ends. A request such as loading a puzzle, the map or the menu starts a fade; its callback
 * then enters the new state or sets up the new screen, and the state's entry actions show or hide
 * the HUD, map and stairs. Mini-games live in slots built once in the constructor, which pair a
 * layer with a registered builder and the live board, if there is one. The active layer changes in
 * the middle of a fade, earlier than the state, so code that runs during a fade must not take the
 * two as agreeing. Tutorial progress is read in Start and steers where the level selection leads.
 */
#include "game/core/level_manager.h"

#include <string>
#include <utility>

#include "engine/device_bridge.h"
#include "engine/loop/tweener.h"
#include "engine/prefs_store.h"
#include "game/core/flow_interfaces.h"
#include "game/core/handy_logger.h"
#include "game/core/mini_game_kinds.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/online/service_manager.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/play_step.h"
#include "game/records/progress_data.h"
#include "game/records/stored_record.h"
#include "game/shell/loading_and_error_popups.h"
#include "game/shell/main_menu_ui.h"
#include "game/shell/popup_manager.h"
#include "game/shell/sound_manager.h"
#include "game/shell/ui_hud.h"
#include "game/shell/ui_side_menu.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor {

namespace {

void log(std::string_view text) { HandyLogger::Reference().Log(text); }

int phaseNumber(TutorialPhase phase) { return static_cast<int>(phase); }

}  // namespace

std::string_view toString(PuzzleType type) { return MiniGameKindOf(type).sourceLabel; }

// Phases count from 1 and the table from 0: phase 1 gives names[0], "Map_01", and phase 15 gives
// names[14], "Last". A number outside 1 to 15 gives "Unknown". A new phase needs both a name at
// its place and a higher bound in the check below.
std::string_view toString(TutorialPhase phase) {
  static constexpr std::string_view names[] = {"Map_01",
                                               "Map_02",
                                               "VP_01",
                                               "Map_03",
                                               "VP_02",
                                               "Stairs_01",
                                               "Map_04",
                                               "Map_05",
                                               "Map_06",
                                               "Door",
                                               "MagicMachine",
                                               "LeaderBoardsAndEvents",
                                               "ThreeLetterMachine",
                                               "Wakpad",
                                               "Last"};
  const int i = phaseNumber(phase) - 1;
  return i >= 0 && i < 15 ? names[i] : std::string_view("Unknown");
}

LevelManager::LevelManager(ShellContext context, Canvases canvases, BackKeys& backKeys)
    : Screen(context), canvases_(canvases), backKeys_(backKeys) {
  // The first layer becomes active without a fade, so no state is entered here: the state stays
  // Loading until a screen load sets one.
  activeCanvas = canvases_.first;
  for (const MiniGameKind& kind : AllMiniGameKinds())
    slots_.push_back(Slot{kind.type, canvases_.miniGameCanvas(kind.type), {}, {}});
  // The bottom of the back-key stack: popups above take it first.
  back_ = backKeys.push([this] { BackButtonPressed(); });
}

LevelManager::~LevelManager() {
  // Boards go before the manager's own routines and layers.
  ResetBoards();
}

// ---- tutorial progress

void LevelManager::Start() {
  engine::PrefsStore& prefs = *services().prefs;
  auto read = stored::readRecord<TutorialProgress>(prefs, TagsAndPrefs::TutorialProgressData);
  // Any outcome other than Read, whatever its cause, starts from a default record.
  _tutorialProgress = read.outcome == stored::Outcome::Read ? read.value : TutorialProgress{};
  if (!IsTutorialPhase(_tutorialProgress.tutorial_level) || _tutorialProgress.tutorial_step < 0) {
    // A phase the chain does not have would index past the phase scripts:
    // the record is kept aside and the tutorial starts over.
    stored::keepUnreadable(prefs, TagsAndPrefs::TutorialProgressData,
                           prefs.getString(TagsAndPrefs::TutorialProgressData),
                           "no such tutorial phase or step", false);
    _tutorialProgress = TutorialProgress{};
  }
  TutorialAndDialogManager& tutorial = *refs().tutorialAndDialogManager;
  tutorial.PrepareTutorialStep();
  isTutorialPhase = _tutorialProgress.is_complete == 0;
  tutorialPhase = static_cast<TutorialPhase>(_tutorialProgress.tutorial_level);
  // Set after PrepareTutorialStep, so the stored step is the one that stands when Start ends.
  tutorial.Step = _tutorialProgress.tutorial_step;
}

// The phase is taken from tutorialPhase, not from an argument, so a caller that moves to a new
// phase must set that field before it saves. The isCompleted flag goes only into the record;
// isTutorialPhase is left as it was.
void LevelManager::SaveTutorialProgress(int tutorialStep, bool isCompleted) {
  _tutorialProgress.is_complete = isCompleted ? 1 : 0;
  _tutorialProgress.tutorial_level = phaseNumber(tutorialPhase);
  _tutorialProgress.tutorial_step = tutorialStep;
  log("Save Tutorial Progress => Step is : " + std::to_string(tutorialStep) +
      " And tutorial Phase is : " + std::string(toString(tutorialPhase)));
  services().prefs->setString(TagsAndPrefs::TutorialProgressData,
                              engine::toJsonText(_tutorialProgress));
}

// Clears the live flag as well as storing the record. On the next run Start reads is_complete as 1
// and isTutorialPhase comes out false again.
void LevelManager::EndTutorial() {
  isTutorialPhase = false;
  SaveTutorialProgress(0, true);
}

// ---- state and entry actions

void LevelManager::setLoadingState(LoadingState state) {
  // Stored before the actions run, because LoadingActions switches on this field.
  _loadingState = state;
  LoadingActions();
}

void LevelManager::LoadingActions() {
  UI_HUD& hud = *refs().HUD_Manager;
  MapFlowInterface& map = *refs().mapController;
  StairsFlowInterface& stairs = *refs().towerAndStairHandler;
  MainMenuUI& menu = *refs().mainMenuUI;
  switch (_loadingState) {
    case LoadingState::Loading:
      hud.HideTopIndicators();
      break;
    case LoadingState::MainMenuLoaded:
      hud.ShowTopIndicators();
      // The dice and the pin belong to the map: one that came back on the
      // way here (a popup closing as the map faded) must not stay.
      hud.HideBottomIndicators();
      stairs.HideStairs();
      map.DestroyMap();
      loadedPoint = {};  // its records went with the map
      hud.ShowAllEvents();
      menu.ShowMachineParticles();
      break;
    case LoadingState::MiniGameLoaded:
      hud.ShowTopIndicators();
      hud.HideBottomIndicators();
      // The event badges belong to the main menu; on a board they would
      // cover its controls (a player in the first tutorial levels comes
      // here from the menu without passing the stairs, which hide them).
      hud.HideAllEvents();
      // The map is hidden here, not destroyed as it is for the menu and the stairs: loadedPoint
      // links to the map's records, and the board is built from that point right after this state
      // is entered.
      map.HideMap();
      refs().popupManager->HideTransparentBackground();
      break;
    case LoadingState::MapLoaded:
      stairs.HideStairs();
      hud.ShowTopIndicators();
      hud.ShowBottomIndicators();
      hud.HideAllEvents();
      break;
    case LoadingState::StairsLoaded:
      hud.ShowTopIndicators();
      hud.HideBottomIndicators();
      menu.HideMachineParticles();
      stairs.ShowStairs();
      map.DestroyMap();
      // Cleared together with the map, as for the main menu, so that no link to its records
      // outlives them.
      loadedPoint = {};
      hud.HideAllEvents();
      break;
  }
  SetMiniGameLoadingStates();
}

// Derives the active mini-game from activeCanvas, so it gives the right answer only once the fade
// has switched that field. The null check matters: a slot without a layer would otherwise match a
// null canvas.
void LevelManager::SetMiniGameLoadingStates() {
  ActiveMiniGame = LoadedMiniGame::None;
  if (!activeCanvas) return;
  for (const Slot& s : slots_)
    if (s.layer == activeCanvas) ActiveMiniGame = MiniGameKindOf(s.type).loaded;
}

// ---- cross-fade

engine::Routine LevelManager::FadeBetweenCanvases(engine::Layer* destination,
                                                  std::function<void(bool)> result) {
  // A count and not a flag, since a second fade can start before the first has ended. Menu and
  // stairs share one music stage, the map has its own, and any other destination, a null one
  // included, gets the puzzle music.
  ++fadesRunning_;
  SoundManager& sound = *refs().soundManager;
  if (destination == canvases_.mainMenuCanvas || destination == canvases_.levelSelectionCanvas)
    sound.ChangeMusic(MusicStages::MainAndStairs);
  else if (destination == canvases_.mapCanvas)
    sound.ChangeMusic(MusicStages::Map);
  else
    sound.ChangeMusic(MusicStages::Puzzle);
  // The old layer is kept in a local because activeCanvas may be changed by another fade while
  // this one waits. With no active layer the fade-out is skipped and the routine goes straight on
  // to the pause.
  if (engine::Layer* from = activeCanvas) {
    // The board that was on view has been left: it runs nothing from here.
    for (Slot& s : slots_)
      if (s.layer == from && s.board) s.board->Leave();
    co_await own(tweens().fade(from->root(), 0, kFadeOutSeconds));
    from->setVisible(false);
  }
  // From here activeCanvas names the new screen, 0.75 s after the start, while the state stays the
  // old one for the pause and the fade-in, 1 + 1 = 2 s more.
  activeCanvas = destination;
  bool withOverlay = false;
  bool board = false;
  for (const Slot& s : slots_) {
    if (s.layer != destination) continue;
    withOverlay = MiniGameKindOf(s.type).loadingOverlay;
    board = true;
  }
  // A board has the whole screen: the side menu's tab would cover its edge.
  refs().sideMenu->StepAside(board);
  LoadingAndErrorPopups& loading = *refs().loadingAndErrorPopups;
  if (withOverlay && destination) {
    log("Loading : " + destination->name());
    loading.ShowLoadingMessage("");
  }
  co_await engine::Wait{kBetweenSeconds};
  if (destination) {
    // The layer may still be fully opaque from an earlier showing; without this it would flash up
    // before its fade-in.
    destination->setOpacity(0);
    destination->setVisible(true);
    co_await own(tweens().fade(destination->root(), 1, kFadeInSeconds));
  }
  loading.CloseLoadingScreen();
  // Lowered before the callback, so code run from there no longer counts this fade as running.
  --fadesRunning_;
  if (result) result(true);
}

// Returns without waiting for the fade. Work that needs the new screen belongs in the callback,
// not after this call.
void LevelManager::CrossFade(engine::Layer* destination, std::function<void(bool)> result) {
  start(FadeBetweenCanvases(destination, std::move(result)));
}

// ---- mini-games

LevelManager::Slot* LevelManager::slot(PuzzleType type) {
  // The slots are added only in the constructor, so a returned pointer stays valid as long as the
  // manager does. A type without a slot gives null, which callers must check.
  for (Slot& s : slots_)
    if (s.type == type) return &s;
  return nullptr;
}

const LevelManager::Slot* LevelManager::slot(PuzzleType type) const {
  for (const Slot& s : slots_)
    if (s.type == type) return &s;
  return nullptr;
}

void LevelManager::RegisterBoard(PuzzleType type, BoardBuilder builder) {
  // Replaces an earlier builder for the type; a board already loaded is untouched, and the new
  // builder serves the next load.
  if (Slot* s = slot(type)) s->builder = std::move(builder);
}

bool LevelManager::HasBoard(PuzzleType type) const {
  const Slot* s = slot(type);
  return s && static_cast<bool>(s->builder);
}

MiniGameBoard* LevelManager::board(PuzzleType type) const {
  const Slot* s = slot(type);
  return s ? s->board.get() : nullptr;
}

MiniGameBoard* LevelManager::boardOnScreen() const {
  for (const Slot& s : slots_)
    if (s.board && s.board->onScreen()) return s.board.get();
  return nullptr;
}

void LevelManager::PauseMiniGame(bool paused) {
  if (MiniGameBoard* b = boardOnScreen()) b->Pause(paused);
}

MiniGameResult LevelManager::LoadedResult(int claimedStarNumber, int claimedStarBefore,
                                          int totalLevelStar) const {
  // Without a loaded point the result carries just the three star numbers and a reward count of 0.
  // The count also stays 0 when the point's board is no longer loaded.
  MiniGameResult result{claimedStarNumber, claimedStarBefore, totalLevelStar, 0, {}, {}};
  if (!loadedPoint.isSet()) return result;
  result.point = loadedPoint;
  result.puzzleType = loadedPoint.pointDetails->puzzleType;
  if (const MiniGameBoard* b = board(result.puzzleType)) result.rewardCount = b->RewardCount();
  return result;
}

void LevelManager::ResetBoards() {
  for (Slot& s : slots_) {
    // Leave must come before the reset: it calls the board's OnLeave while the object is still
    // whole. For a board already left it does nothing, so a fade that left it earlier does no
    // harm.
    if (s.board) s.board->Leave();
    s.board.reset();
  }
}

// Passes an empty price: its pay function is unset, so the board starts without the payment step.
void LevelManager::LoadPuzzleGame(LoadedPoint point) { LoadPuzzleGame(point, {}); }

void LevelManager::LoadPuzzleGame(LoadedPoint point, EntryPrice price) {
  if (!point.pointDetails) return;
  const PuzzleType type = point.pointDetails->puzzleType;
  if (type == PuzzleType::None) return;
  log("Loading" + std::string(toString(type)));
  LoadMiniGame(type, point, std::move(price));
}

void LevelManager::LoadVocabPass(LoadedPoint point) { LoadMiniGame(PuzzleType::VocabPass, point); }
void LevelManager::LoadVocabDoor(LoadedPoint point) { LoadMiniGame(PuzzleType::VocabDoor, point); }
void LevelManager::LoadWakpad(LoadedPoint point) { LoadMiniGame(PuzzleType::Wakpad, point); }
void LevelManager::LoadSodoko(LoadedPoint point) { LoadMiniGame(PuzzleType::Suduko, point); }
void LevelManager::LoadThreeLetter(LoadedPoint point) {
  LoadMiniGame(PuzzleType::ThreeLetter, point);
}

void LevelManager::LoadThreeLetter(LoadedPoint point, EntryPrice price) {
  LoadMiniGame(PuzzleType::ThreeLetter, point, std::move(price));
}

void LevelManager::LeaveMiniGame() {
  // Left before the map load is asked for. The fade calls Leave on the same board again, which
  // then has no effect.
  if (MiniGameBoard* b = boardOnScreen()) b->Leave();
  LoadMapScene();
}

void LevelManager::LoadMiniGame(PuzzleType type, LoadedPoint point, EntryPrice price) {
  loadedPoint = point;
  Slot* s = slot(type);
  if (!s || !s->layer) return;
  // The price waits here for the fade's callback. Each load that gets this far sets it, so one
  // without a price also clears a leftover.
  entryPrice_ = std::move(price);
  CrossFade(s->layer, [this, type](bool) { OnMiniGameFaded(type); });
}

void LevelManager::OnMiniGameFaded(PuzzleType type) {
  setLoadingState(LoadingState::MiniGameLoaded);
  // The slot exists: LoadMiniGame looked it up before it started the fade, and slots are never
  // removed. The old board goes before the new one is built on the same layer.
  Slot& s = *slot(type);
  s.board.reset();
  const MiniGameKind& kind = MiniGameKindOf(type);
  // AsBefore keeps whatever touch setting is in force. LoadMapScene turns multi-touch on again
  // after a board that turned it off.
  if (kind.touch != TouchMode::AsBefore)
    scene().input().setMultiTouch(kind.touch == TouchMode::Multi);
  if (!s.builder) {
    HandyLogger::Reference().Log("No board is registered for " + std::string(toString(type)),
                                 "red");
    return;
  }
  // The exchange empties the field, so a price can be used for one start only.
  if (EntryPrice price = std::exchange(entryPrice_, {}); price.pay) {
    // The price and the game's start: one step. A stop before it spent nothing.
    PlayStep step(std::string(kind.sourceLabel) + " entry");
    const bool paid = price.pay();
    // Commit is not tried when pay returns false. In both failures no board is built, and back
    // takes the player away from the empty layer.
    if (!paid || !step.Commit()) {
      HandyLogger::Reference().Log(std::string(kind.sourceLabel) +
                                   ": the entry is not paid or not saved; no game starts");
      if (price.back) price.back();
      return;
    }
  }
  s.board = s.builder(context(), s.layer->root(), loadedPoint);
  if (!s.board) return;
  // Both are set before Enter because Finish relies on them: type_ fills in a result that has no
  // puzzle type, and backKeys_ lets it block the back key once the game is won.
  s.board->type_ = type;
  s.board->backKeys_ = &backKeys_;
  s.board->Enter();
}

// ---- map, main menu, stairs

void LevelManager::HideMap() { refs().mapController->HideMap(); }

void LevelManager::SetStairPosition(int towerIndex, int stairIndex, int stairNumber) {
  refs().progressManager->SetTowerAndStairIndex(towerIndex, stairIndex, stairNumber);
}

void LevelManager::LoadMapScene() {
  refs().towerAndStairHandler->HideStairs();
  CrossFade(canvases_.mapCanvas, [this](bool) {
    // This runs when the fade has ended, so the old board's layer is already hidden when
    // ResetBoards destroys the board. The stair number counts from 1 and the map index from 0:
    // stair 3 sets up map 2.
    scene().input().setMultiTouch(true);
    const int stair = refs().progressManager->playerProgress.CurrentStairNumber;
    refs().mapController->SetUpMap(stair - 1);
    ResetBoards();
    TellTutorial(tutorial::ScreenShown{tutorial::Shown::Map});
  });
}

// The MapLoaded state is entered here and not in LoadMapScene, whose callback only asks for the
// map to be set up.
void LevelManager::OnMapLoadedSuccess() {
  setLoadingState(LoadingState::MapLoaded);
  refs().mapController->EnableCameraDrag(true);
}

engine::Routine LevelManager::LoadMainMenuRoutine() {
  engine::Layer* menu = canvases_.mainMenuCanvas;
  // Being the active layer is not enough, as a menu still fading in is active too. The fade count,
  // visibility and opacity together show that it is fully on view.
  if (menu && activeCanvas == menu && fadesRunning_ == 0 && menu->visible() &&
      menu->opacity() >= 1) {
    // Already on screen (the first start, under the doors): fading it out and
    // in again would open the doors onto an empty screen.
    refs().soundManager->ChangeMusic(MusicStages::MainAndStairs);
    setLoadingState(LoadingState::MainMenuLoaded);
  } else {
    co_await FadeBetweenCanvases(menu,
                                 [this](bool) { setLoadingState(LoadingState::MainMenuLoaded); });
  }
  co_await engine::Wait{kMainMenuSettleSeconds};
}

void LevelManager::LoadMainMenu() { start(LoadMainMenuRoutine()); }

// During the tutorial the request can lead elsewhere. Recorded levels 1 to 4 go straight to the
// first stair's map, level 9 asked for from the main menu goes to the map of stair 3 or 4, and the
// Door phase leads back to the main menu. Other cases, such as level 9 asked for from another
// screen, fall through to the stairs.
void LevelManager::LoadLevelSelection() {
  log("Loading Towers And tutorial_level : " + std::to_string(_tutorialProgress.tutorial_level));
  if (isTutorialPhase) {
    const int level = _tutorialProgress.tutorial_level;
    TutorialAndDialogManager& tutorial = *refs().tutorialAndDialogManager;
    if (level <= 4) {
      SetStairPosition(0, 0, 1);
      LoadMapScene();
      return;
    }
    if (level == 9 && _loadingState == LoadingState::MainMenuLoaded) {
      // Read before the call below, so the choice of stair rests on the step as it stood when the
      // player asked.
      const int step = tutorial.Step;
      tutorial.DoNotShowBlackBackground();
      if (step == 1)
        SetStairPosition(0, 2, 3);
      else
        SetStairPosition(0, 3, 4);
      HideMap();
      LoadMapScene();
      return;
    }
    if (tutorialPhase == TutorialPhase::Door) {
      TellTutorial(tutorial::StairsRequested{});
      LoadMainMenu();
      HideMap();
      return;
    }
  }
  CrossFade(canvases_.levelSelectionCanvas,
            [this](bool) { setLoadingState(LoadingState::StairsLoaded); });
}

// ---- buttons

void LevelManager::ContinueGame() {
  // The board stays in its slot until the map's fade has ended, so finding one does not prove that
  // it is on view; the active layer is checked first.
  if (activeCanvas != canvases_.miniGameCanvas(PuzzleType::Wakpad)) return;
  if (MiniGameBoard* b = board(PuzzleType::Wakpad)) b->ContinueGame();
}

void LevelManager::GiveUp() {
  if (activeCanvas != canvases_.miniGameCanvas(PuzzleType::Wakpad)) return;
  if (MiniGameBoard* b = board(PuzzleType::Wakpad)) b->GiveUp();
}

void LevelManager::ActivateMachine() {
  // No map on view, no point to start: the ticket is not taken for nothing.
  const LoadedPoint point = refs().mapController->CurrentPoint();
  if (!point.pointDetails) return;
  auto* ticket = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Ticket);
  if (!ticket || ticket->Quantity < 1) return;
  // The ticket and its counter go with the board's start, in its step: no
  // saved ticket, no game; a stop during the fade spends nothing.
  EntryPrice price;
  // Looks the ticket up again instead of keeping the pointer from above: the fade takes 2.75 s,
  // and the quantity may have changed by then. With one ticket left, it drops to 0 and the
  // used-ticket balance rises by 1.
  price.pay = [] {
    auto* item = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Ticket);
    if (!item || item->Quantity < 1) return false;
    ItemManager::Decrease(item->PlayerAsset, 1, "Map");
    ItemManager::AddEventsItemsBalance(AssetIds::TicketUsed, 1);
    return true;
  };
  // By the time payment can fail the map has been faded out and hidden, so it has to be loaded
  // again.
  price.back = [this] { LoadMapScene(); };
  LoadPuzzleGame(point, std::move(price));
}

// Goes by tutorialPhase alone and does not look at isTutorialPhase.
bool LevelManager::BackKeyIgnored() const {
  return IsGuidedTutorialPhase(phaseNumber(tutorialPhase));
}

void LevelManager::BackButtonPressed() {
  if (_loadingState == LoadingState::Loading) return;
  if (BackKeyIgnored()) return;
  // Mid-fade the state is still the old screen's: its exit popup would open
  // over the screen coming in (a paid ThreeLetter machine, say).
  if (fadesRunning() > 0) {
    log("Back key ignored: a screen is fading in");
    return;
  }
  PopupManager& popups = *refs().popupManager;
  switch (_loadingState) {
    case LoadingState::StairsLoaded:
      popups.ShowExitStairsPopup();
      break;
    case LoadingState::MainMenuLoaded:
      popups.ShowExitGamePopup();
      break;
    case LoadingState::MapLoaded: {
      const MapFlowInterface& map = *refs().mapController;
      // While a piece moves, or the dice cannot be rolled, the key does nothing on the map.
      if (!map.PieceIsMoving() && map.PlayerCanRollUpDice()) popups.ShowExitMapPopup();
      break;
    }
    case LoadingState::MiniGameLoaded:
      popups.ShowExitMiniGamePopup();
      break;
    case LoadingState::Loading:
      break;
  }
}

void LevelManager::QuitGame() {
  log("Quit game");
  // The same hook a window close runs: records saved, the snapshot sent.
  if (ServiceManager* online = ServiceManager::refrence) online->OnApplicationQuit();
  services().device->requestQuit();
}

}  // namespace kalvor
