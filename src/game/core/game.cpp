#include "game/core/game.h"

#include <cassert>
#include <stdexcept>

#include "engine/scene/camera.h"
#include "game/board/coin_refill_popup.h"
#include "game/board/map_controller.h"
#include "game/content/level_content_manager.h"
#include "game/core/handy_logger.h"
#include "game/core/level_manager.h"
#include "game/core/mini_game_kinds.h"
#include "game/core/platform.h"
#include "game/online/service_manager.h"  // online
// online: the account popups and the start-up coordinator
#include "game/core/damaged_store_recovery.h"
#include "game/core/kalvor_game_manager.h"
#include "game/core/start_fault_screen.h"
#include "game/online/account_panels.h"
#include "game/online/enter_name_popup.h"
#include "game/online/enter_referral_popup.h"
#include "game/online/first_entry_popup.h"
#include "game/online/messages_panel.h"
#include "game/online/profile_popup.h"
#include "game/online/ui_leader_board.h"
#include "game/online/ui_magic_machine.h"
#include "game/palace/palace_controllers.h"
#include "game/records/play_step.h"
#include "game/records/player_inventory.h"
#include "game/records/progress_data.h"
#include "game/shell/loading_and_error_popups.h"
#include "game/shell/main_menu_ui.h"
#include "game/shell/popup_manager.h"
#include "game/shell/sound_manager.h"
#include "game/shell/ui_hud.h"
#include "game/shell/ui_side_menu.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"
// VocabPass block
#include "game/content/content_loader.h"
#include "game/minigames/vocabpass/vocab_pass_controller.h"
#include "game/minigames/vocabpass/vocab_pass_debug_point.h"
#include "game/minigames/wakpad/wakpad_controller.h"
#include "game/rewards/victory_popup.h"
// VocabDoor block
#include "game/minigames/vocabdoor/vocab_door_board.h"
// ThreeLetter block
#include "game/minigames/threeletter/three_letter_controllers.h"
// Sudoku block
#include "game/minigames/sudoku/slot_controller.h"

namespace kalvor {

namespace {

// A step of play the store refused: the game went back to what is saved.
constexpr std::string_view kCannotSave =
    "بازی نمی‌تواند ذخیره شود و این کار انجام نشد. "
    "جای خالی دستگاه را بررسی کن و دوباره امتحان کن.";

// The full-screen layers the game flow fades between. Each screen builds its
// nodes under its layer; the layers live as long as the game.
class ScreenLayers : public Screen {
 public:
  explicit ScreenLayers(ShellContext context) : Screen(context) {
    using engine::Space;
    canvases.mainMenuCanvas = &addLayer("MainMenu", Space::Canvas, LayerOrder::MainMenu);
    canvases.levelSelectionCanvas = &addLayer("Stairs", Space::World, LayerOrder::Stairs);
    canvases.mapCanvas = &addLayer("Map", Space::World, LayerOrder::Map);
    canvases.levelSelectionCanvas->setVisible(false);
    canvases.mapCanvas->setVisible(false);
    for (const MiniGameKind& kind : AllMiniGameKinds()) {
      engine::Layer& layer =
          addLayer(std::string(kind.layerName), Space::Canvas, LayerOrder::MiniGame);
      layer.setVisible(false);
      canvases.miniGameCanvases[static_cast<std::size_t>(kind.type)] = &layer;
    }
    // The main menu is the first screen, whole under the splash and the closed
    // doors, which open onto it.
    canvases.first = canvases.mainMenuCanvas;
  }
  LevelManager::Canvases canvases;
};

// Controllers use the services without checks: a host that forgets one is a
// programming error, caught before anything is built.
const engine::Services& complete(const engine::Services& s) {
  const bool whole = s.random && s.clock && s.prefs && s.analytics && s.notifications && s.push &&
                     s.device && s.audio;
  if (!whole) throw std::invalid_argument("Game needs every platform service");
  return s;
}

}  // namespace

Game::Game(engine::Services services, GameOptions options)
    : services_(complete(services)), options_(std::move(options)) {
  setPlatform(services_);
  scene_ = std::make_unique<engine::Scene>();
  scene_->setTextMeasurer(options_.textMeasurer);
  loop_ = std::make_unique<engine::Loop>(scene_.get(), services_.random);
  ReferencesManager::Reference = &references_;
  const ShellContext context{*scene_, *loop_, services_};
  // ---- online: the request runner (ServiceManager::refrence), pumped by the loop
  service_ = std::make_unique<ServiceManager>(
      *loop_, ServiceManager::Settings{options_.serverUrl, options_.probeUrl, services_.dataDir,
                                       options_.offline, services_});
  // ---- end online

  inventory_ = std::make_unique<PlayerInventory>();
  progress_ = std::make_unique<ProgressData>();
  content_ = std::make_unique<LevelContentManager>(*services_.analytics);
  sound_ = std::make_unique<SoundManager>(*loop_, *services_.audio);

  auto layers = std::make_unique<ScreenLayers>(context);
  const LevelManager::Canvases canvases = layers->canvases;
  screenLayers_ = std::move(layers);

  popupManager_ = std::make_unique<PopupManager>(context, backKeys_);
  LoadingAndErrorPopups::Actions loadingActions;
  loadingActions.initializeHud = [this] { hud_->InitializeHUD(); };
  loadingActions.loadMainMenu = [this] { levelManager_->LoadMainMenu(); };
  loadingActions.playIntroMusic = [this] { sound_->ChangeMusic(MusicStages::Intro); };
  loadingActions.playLineSound = [this] { sound_->PlayPopupSound(); };
  loading_ = std::make_unique<LoadingAndErrorPopups>(context, popupManager_->layer(), backKeys_,
                                                     std::move(loadingActions));
  hud_ = std::make_unique<UI_HUD>(context, [this] {
    return TutorialState{levelManager_->isTutorialPhase,
                         static_cast<int>(levelManager_->tutorialPhase)};
  });
  sideMenu_ = std::make_unique<UI_SideMenu>(context, *sound_,
                                            [this] { levelManager_->BackButtonPressed(); });
  hud_->onShowSideMenu = [this] { sideMenu_->Show(); };
  MainMenuUI::Actions menuActions;
  menuActions.play = [this] { levelManager_->LoadLevelSelection(); };
  menuActions.machine = [this] { magicMachine_->OnMachineClicked(); };  // online
  menuActions.profile = [this] { popupManager_->ShowExitGamePopup(); };
  // online: a Persian keyboard types Persian digits; blanks around a pasted code go
  menuActions.claimVoucher = [this](std::string code) {
    code = account::AsciiDigits(account::Trimmed(code));
    if (!code.empty()) service_->ClaimVoucher(code);
  };
  menuActions.account = [this] { profilePopup_->Show(); };  // online
  // The bazaar covers the menu: the badges and the side menu make way for it,
  // and the back key closes it.
  menuActions.shopOpened = [this] {
    hud_->HideAllEvents();
    sideMenuBeforeShop_ = sideMenu_->shown();
    sideMenu_->Hide();
    shopBack_ = backKeys_.push([this] { mainMenu_->CloseShopPanel(); });
  };
  menuActions.shopClosed = [this] {
    shopBack_.reset();
    hud_->ShowAllEvents();
    if (sideMenuBeforeShop_) sideMenu_->Show();
  };
  mainMenu_ = std::make_unique<MainMenuUI>(context, canvases.mainMenuCanvas->root(),
                                           std::move(menuActions));
  tutorial_ = std::make_unique<TutorialAndDialogManager>(context);
  levelManager_ = std::make_unique<LevelManager>(context, canvases, backKeys_);

  references_.levelManager = levelManager_.get();
  references_.mainMenuUI = mainMenu_.get();
  references_.popupManager = popupManager_.get();
  references_.contentManager = content_.get();
  references_.progressManager = progress_.get();
  references_.HUD_Manager = hud_.get();
  references_.soundManager = sound_.get();
  references_.VirtualCamera = &scene_->camera();
  references_.tutorialAndDialogManager = tutorial_.get();
  references_.loadingAndErrorPopups = loading_.get();
  references_.sideMenu = sideMenu_.get();
  progress_->SetLoadedPoint(&levelManager_->loadedPoint);
  PlayStep::SetRefusalNotice([this] { loading_->ShowErrorMessage(kCannotSave); });

  // ---- VocabPass and the victory popup (begin)
  {
    auto letters = std::make_shared<Letters>();
    if (!options_.contentDir.empty())
      *letters = ContentLoader::LoadLetters(options_.contentDir).value;
    victoryPopup_ =
        std::make_unique<VictoryPopup>(context, popupManager_->layer().root(), backKeys_);
    popupManager_->SetVictoryPopup(victoryPopup_.get());
    // Short of coins for a letter hint: the map's coin offer (built below).
    levelManager_->RegisterBoard(
        PuzzleType::VocabPass,
        VocabPassController::Builder(
            {letters, [this] { board_->coinRefillPopup().ShowRefillPopup(); }}));
    levelManager_->RegisterBoard(PuzzleType::Wakpad, WakpadController::Builder({letters}));
    // A developers' point from a prepared store, only with --debug.
    if (options_.debugPanels)
      vocabPassDebug_ =
          std::make_unique<VocabPassDebugPoint>(*loop_, *levelManager_, services_.prefs);
  }
  // ---- VocabPass and the victory popup (end)
  // ---- VocabDoor: the door of every map (begin)
  {
    VocabDoorBoard::Setup door;
    auto sets = std::make_shared<std::vector<VocabDoor>>();
    if (!options_.contentDir.empty()) {
      auto load = ContentLoader::LoadVocabDoors(options_.contentDir);
      for (const std::string& e : load.errors)
        HandyLogger::Reference().Log("Door sets: " + e, "red");
      *sets = std::move(load.value);
    }
    door.sets = std::move(sets);
    door.showCoinRefill = [this] { board_->coinRefillPopup().ShowRefillPopup(); };
    levelManager_->RegisterBoard(PuzzleType::VocabDoor, VocabDoorBoard::Builder(std::move(door)));
  }
  // ---- VocabDoor (end)
  // ---- Sudoku (begin): the squares of the puzzle repository, read once
  {
    auto puzzles = std::make_shared<std::vector<Sodoko>>();
    if (!options_.contentDir.empty()) {
      auto load = ContentLoader::LoadSudoku(options_.contentDir);
      for (const std::string& e : load.errors) HandyLogger::Reference().Log("Sudoku: " + e, "red");
      *puzzles = std::move(load.value);
    }
    auto letters = std::make_shared<Letters>();
    if (!options_.contentDir.empty())
      *letters = ContentLoader::LoadLetters(options_.contentDir).value;
    levelManager_->RegisterBoard(PuzzleType::Suduko, SlotController::Builder({letters, puzzles}));
  }
  // ---- Sudoku (end)
  // ---- board: the stair's map with its dice, point actions and offers
  // The boards' designs are always there to read, even when the words are skipped.
  const std::filesystem::path designDir =
      options_.contentDir.empty() ? ContentLoader::DefaultContentDir() : options_.contentDir;
  {
    MapsAndStairs maps;
    for (const std::string& e : maps.Load(designDir)) {
      HandyLogger::Reference().Log("Map design: " + e, "red");
      contentFaults_.push_back(e);
    }
    if (maps.GetMapsCount() == 0) contentFaults_.push_back("maps: no stair map could be read");
    board_ = std::make_unique<MapController>(context, *canvases.mapCanvas, std::move(maps));
    references_.mapController = board_.get();
    references_.diceController = board_.get();
  }
  // ---- end board
  // ---- palace: towers and stairs, the enter-puzzle and collection popups (registers itself)
  palace_ = std::make_unique<PalaceControllers>(*this, designDir, options_.debugPanels);
  for (const std::string& e : palace_->designFaults()) contentFaults_.push_back(e);
  // ---- end palace
  // ---- ThreeLetter: the stairs-screen machine and its board
  threeLetter_ = std::make_unique<ThreeLetterControllers>(*this, options_.contentDir);
  // ---- end ThreeLetter
  // ---- online: the account popups and the start-up coordinator
  {
    FirstEntryPopup::Actions first;
    first.openReferral = [this] { enterReferralPopup_->Show(); };
    first.sendEmail = [this](const std::string& email) {
      service_->SendEmailToRecoverUserProgress(email);
    };
    first.sendCode = [this](const std::string& email, const std::string& code) {
      service_->SendCodeToGetUserId(email, code);
    };
    first.quit = [this] { levelManager_->QuitGame(); };
    firstEntryPopup_ = std::make_unique<FirstEntryPopup>(context, *popupManager_, std::move(first));
    enterReferralPopup_ = std::make_unique<EnterReferralPopup>(
        context, *popupManager_,
        EnterReferralPopup::Actions{[this](bool withCode) { service_->CreateUser(withCode); }});
    // Its close leads back to the new-game panel (a new game or a recovery).
    enterReferralPopup_->back = [this] { firstEntryPopup_->Show(); };
    enterNamePopup_ = std::make_unique<EnterNamePopup>(
        context, *popupManager_,
        EnterNamePopup::Actions{[this] { service_->UpdatePlayerProfile(); }});
    profilePopup_ = std::make_unique<ProfilePopup>(
        context, *popupManager_,
        ProfilePopup::Actions{
            [this](std::string email) { service_->UpdatePlayerProfile(std::move(email)); },
            [this] { enterNamePopup_->Show(true); }});
    gameManager_ = std::make_unique<KalvorGameManager>(*loop_, services_);
    references_.firstEntryPopup = firstEntryPopup_.get();
    references_.enterReferralPopup = enterReferralPopup_.get();
    references_.enterNamePopup = enterNamePopup_.get();
    references_.profilePopup = profilePopup_.get();
    magicMachine_ =
        std::make_unique<UI_MagicMachine>(context, mainMenu_->machineButton(), *popupManager_);
    references_.magicMachine = magicMachine_.get();
    MessageHandler::Hooks messageHooks;
    messageHooks.openShop = [this] { mainMenu_->ShowShopPanel(); };
    messageHooks.quit = [this] { levelManager_->QuitGame(); };
    messagesPanel_ =
        std::make_unique<MessagesPanel>(context, *popupManager_, std::move(messageHooks));
    references_.messagesPanel = messagesPanel_.get();
    leaderBoard_ = std::make_unique<UI_LeaderBoard>(context, *popupManager_);
    leaderBoard_->AttachButtons();
    references_.leaderBoard = leaderBoard_.get();
    references_.gameManager = gameManager_.get();
  }
  // ---- end online

  // The back key goes to the top of the stack once per frame; during the
  // guided tutorial phases it does nothing at all (no popup, no panel closes).
  loop_->addUpdate(owner_, [this](const engine::Time&) {
    if (scene_->input().takeBack() && !levelManager_->BackKeyIgnored()) backKeys_.dispatch();
  });
  // The flow uses the map and stairs screens unchecked (a test swaps in stand-ins).
  assert(references_.mapController && references_.towerAndStairHandler);
  StartSteps();
}

Game::~Game() {
  owner_.release();
  PlayStep::SetRefusalNotice(nullptr);
  // online: the coordinator's routines and the popups go before what they
  // use, their registry links first so nothing reaches them while they go
  references_.gameManager = nullptr;
  storeRecovery_.reset();
  references_.magicMachine = nullptr;
  references_.messagesPanel = nullptr;
  references_.leaderBoard = nullptr;
  references_.profilePopup = nullptr;
  references_.enterNamePopup = nullptr;
  references_.enterReferralPopup = nullptr;
  references_.firstEntryPopup = nullptr;
  gameManager_.reset();
  magicMachine_.reset();
  messagesPanel_.reset();
  leaderBoard_.reset();
  profilePopup_.reset();
  enterNamePopup_.reset();
  enterReferralPopup_.reset();
  firstEntryPopup_.reset();
  vocabPassDebug_.reset();  // VocabPass block: before what they use goes
  victoryPopup_.reset();
  // Screens before the registry they read, the loop and the scene.
  threeLetter_.reset();  // ThreeLetter block
  startFault_.reset();
  palace_.reset();
  board_.reset();
  levelManager_.reset();
  tutorial_.reset();
  mainMenu_.reset();
  sideMenu_.reset();
  hud_.reset();
  loading_.reset();
  popupManager_.reset();
  screenLayers_.reset();
  sound_.reset();
  content_.reset();
  progress_.reset();
  inventory_.reset();
  if (ReferencesManager::Reference == &references_) ReferencesManager::Reference = nullptr;
  loop_.reset();
  service_.reset();  // online: its request routines went with the loop
  scene_.reset();
}

const StartFaultScreen* Game::startFault() const {
  if (startFault_) return startFault_.get();
  return storeRecovery_ ? storeRecovery_->screen() : nullptr;
}

void Game::StartSteps() {
  if (!options_.contentDir.empty()) {
    for (const std::string& e : content_->LoadContent(options_.contentDir))
      contentFaults_.push_back(e);
  }
  // A start that cannot go on says so and runs nothing behind its message: a
  // store it cannot read is never taken for a first start (which would make
  // a second account for this device).
  const std::string unusableStore = services_.prefs ? services_.prefs->unusableReason() : "";
  if (!options_.dataFolderFaults.empty() || !unusableStore.empty() || !contentFaults_.empty()) {
    std::string_view text = StartFaultScreen::kContentText;
    std::vector<std::string> faults = contentFaults_;
    if (!unusableStore.empty() && options_.dataFolderFaults.empty()) {
      // A way on: the recovery by e-mail, on a fresh store beside the damaged one.
      storeRecovery_ = std::make_unique<DamagedStoreRecovery>(
          ShellContext{*scene_, *loop_, services_}, *service_, *firstEntryPopup_, unusableStore);
      storeRecovery_->Show();
      return;
    }
    if (!options_.dataFolderFaults.empty()) {
      text = StartFaultScreen::kDataFolderText;
      faults = options_.dataFolderFaults;
    }
    startFault_ =
        std::make_unique<StartFaultScreen>(ShellContext{*scene_, *loop_, services_}, text, faults);
    return;
  }
  inventory_->LoadPlayerInventory();
  inventory_->LoadPlayerProfile();
  progress_->LoadStairsProgressData();
  if (!options_.contentDir.empty()) content_->Start();
  sound_->mute = options_.mute;
  sound_->Start();
  sideMenu_->Start();
  mainMenu_->Start();
  levelManager_->Start();
  if (!options_.contentDir.empty()) {
    tutorial_->LoadDialogs(options_.contentDir);
    loading_->SetIntroLines(tutorial_->dialogs.intro());
  }
  tutorial_->CheckForTutorialLevel();
  levelManager_->LoadingActions();
  board_->WireIndicators();  // board

  // ---- online: the splash shows; the start-up coordinator decides when it goes
  loading_->ShowSplashScreen();
  gameManager_->Start();
}

}  // namespace kalvor
