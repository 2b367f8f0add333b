#pragma once

// Game: the one running game. It owns the scene, the frame loop, the screen
// layers and every controller, fills the registry, and runs the start steps.
// The front end wraps one in a window; tests wrap one in a GameDriver. The
// platform services are handed in complete (never null) and are not owned.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/loop/loop.h"
#include "engine/scene/scene.h"
#include "engine/services.h"
#include "game/core/references_manager.h"
#include "game/shell/back_keys.h"

namespace kalvor {

class LevelManager;
class PlayerInventory;
class ProgressData;
class LevelContentManager;
class PopupManager;
class LoadingAndErrorPopups;
class UI_HUD;
class UI_SideMenu;
class MainMenuUI;
class SoundManager;
class TutorialAndDialogManager;
class Screen;
class VictoryPopup;
class VocabPassDebugPoint;
class MapController;
class PalaceControllers;
class ThreeLetterControllers;
class StartFaultScreen;
class DamagedStoreRecovery;
class ServiceManager;      // online
class KalvorGameManager;   // online
class FirstEntryPopup;     // online
class EnterReferralPopup;  // online
class EnterNamePopup;      // online
class ProfilePopup;        // online
class UI_MagicMachine;     // online
class MessagesPanel;       // online
class UI_LeaderBoard;      // online

struct GameOptions {
  // Where the word content is read; empty skips the words (shell tests). The
  // map and tower designs are read from here, or the game's content folder.
  std::filesystem::path contentDir;
  // The sound manager's global mute: no music stage, no effect.
  bool mute = false;
  // The developers' panels (the stair jump), from the --debug flag.
  bool debugPanels = false;
  // The game server (--server: scheme and host) and the connectivity probe;
  // empty: the request runner's defaults.
  std::string serverUrl;
  std::string probeUrl;
  // No request leaves the device (--offline): the start-up finds no network.
  bool offline = false;
  // Why the data folder cannot be used (found before the game): the game
  // shows it and starts nothing.
  std::vector<std::string> dataFolderFaults;
  // The window's text shaping, there before the screens are built (a ribbon's
  // title fits itself to the ribbon as it is made); null: the estimate.
  const engine::TextMeasurer* textMeasurer = nullptr;
};

class Game {
 public:
  Game(engine::Services services, GameOptions options = {});
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // One frame of the game.
  void step(double seconds) { loop_->step(seconds); }

  engine::Scene& scene() { return *scene_; }
  engine::Loop& loop() { return *loop_; }
  engine::Services& services() { return services_; }
  ReferencesManager& references() { return references_; }
  BackKeys& backKeys() { return backKeys_; }

  LevelManager& levelManager() { return *levelManager_; }
  PopupManager& popupManager() { return *popupManager_; }
  VictoryPopup& victoryPopup() { return *victoryPopup_; }
  LoadingAndErrorPopups& loadingAndErrorPopups() { return *loading_; }
  UI_HUD& hud() { return *hud_; }
  UI_SideMenu& sideMenu() { return *sideMenu_; }
  MainMenuUI& mainMenu() { return *mainMenu_; }
  SoundManager& soundManager() { return *sound_; }
  TutorialAndDialogManager& tutorial() { return *tutorial_; }
  PlayerInventory& inventory() { return *inventory_; }
  ProgressData& progress() { return *progress_; }
  PalaceControllers& palace() { return *palace_; }
  ThreeLetterControllers& threeLetter() { return *threeLetter_; }
  // The screen of a start that could not go on (null when the game started).
  const StartFaultScreen* startFault() const;
  // The start on a store that cannot be read (null on any other start).
  const DamagedStoreRecovery* storeRecovery() const { return storeRecovery_.get(); }
  LevelContentManager& content() { return *content_; }
  MapController& mapController() { return *board_; }
  ServiceManager& serviceManager() { return *service_; }
  KalvorGameManager& gameManager() { return *gameManager_; }  // online
  UI_MagicMachine& magicMachine() { return *magicMachine_; }  // online
  MessagesPanel& messagesPanel() { return *messagesPanel_; }  // online
  UI_LeaderBoard& leaderBoard() { return *leaderBoard_; }     // online

 private:
  void BuildScreenLayers();
  void StartSteps();

  engine::Services services_;
  GameOptions options_;
  std::unique_ptr<engine::Scene> scene_;
  std::unique_ptr<engine::Loop> loop_;
  ReferencesManager references_;
  BackKeys backKeys_;
  std::unique_ptr<Screen> screenLayers_;
  std::unique_ptr<PlayerInventory> inventory_;
  std::unique_ptr<ProgressData> progress_;
  std::unique_ptr<LevelContentManager> content_;
  std::unique_ptr<SoundManager> sound_;
  std::unique_ptr<PopupManager> popupManager_;
  std::unique_ptr<LoadingAndErrorPopups> loading_;
  std::unique_ptr<UI_HUD> hud_;
  std::unique_ptr<UI_SideMenu> sideMenu_;
  std::unique_ptr<MainMenuUI> mainMenu_;
  std::unique_ptr<TutorialAndDialogManager> tutorial_;
  std::unique_ptr<LevelManager> levelManager_;
  std::unique_ptr<VictoryPopup> victoryPopup_;           // VocabPass block
  std::unique_ptr<VocabPassDebugPoint> vocabPassDebug_;  // VocabPass block
  std::unique_ptr<MapController> board_;
  std::unique_ptr<PalaceControllers> palace_;
  // ThreeLetter block
  std::unique_ptr<ThreeLetterControllers> threeLetter_;
  // Broken designs and word lists found while the game was built.
  std::vector<std::string> contentFaults_;
  std::unique_ptr<StartFaultScreen> startFault_;
  std::unique_ptr<ServiceManager> service_;  // online: after the loop goes
  // ---- online: the account popups and the start-up coordinator
  std::unique_ptr<FirstEntryPopup> firstEntryPopup_;
  std::unique_ptr<EnterReferralPopup> enterReferralPopup_;
  std::unique_ptr<EnterNamePopup> enterNamePopup_;
  std::unique_ptr<ProfilePopup> profilePopup_;
  std::unique_ptr<UI_MagicMachine> magicMachine_;
  std::unique_ptr<MessagesPanel> messagesPanel_;
  std::unique_ptr<UI_LeaderBoard> leaderBoard_;
  std::unique_ptr<KalvorGameManager> gameManager_;
  std::unique_ptr<DamagedStoreRecovery> storeRecovery_;
  // ---- end online
  engine::OwnerToken owner_;
  bool sideMenuBeforeShop_ = false;
  BackKeys::Registration shopBack_;
};

}  // namespace kalvor
