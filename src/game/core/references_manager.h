#pragma once

// The scene-wide registry: every main controller reaches the others through
// refs(), the one way in. Game fills it before any start step runs and
// empties it when it goes. The links Game sets for its whole life are never
// null while a game runs: use them without a check (a test may put stand-ins
// in the map, dice and stairs links). The account popups' and coordinator's
// links go first at the end of a game, while no step runs.

#include <cassert>

namespace kalvor {

class LevelManager;
class MainMenuUI;
class MapFlowInterface;
class StairsFlowInterface;
class PopupManager;
class LevelContentManager;
class ProgressData;
class UI_HUD;
class SoundManager;
class TutorialAndDialogManager;
class LoadingAndErrorPopups;
class UI_SideMenu;
class ItemManager;
class KalvorGameManager;
class FirstEntryPopup;
class EnterReferralPopup;
class EnterNamePopup;
class ProfilePopup;
class UI_MagicMachine;
class MessagesPanel;
class UI_LeaderBoard;

namespace engine {
class Camera;
}

class ReferencesManager {
 public:
  // Set by Game for its whole life.
  static ReferencesManager* Reference;

  // Set by Game for its whole life.
  LevelManager* levelManager = nullptr;
  MainMenuUI* mainMenuUI = nullptr;
  PopupManager* popupManager = nullptr;
  LevelContentManager* contentManager = nullptr;
  ProgressData* progressManager = nullptr;
  UI_HUD* HUD_Manager = nullptr;
  SoundManager* soundManager = nullptr;
  engine::Camera* VirtualCamera = nullptr;
  TutorialAndDialogManager* tutorialAndDialogManager = nullptr;
  LoadingAndErrorPopups* loadingAndErrorPopups = nullptr;
  UI_SideMenu* sideMenu = nullptr;

  // Set by Game for its whole life (stand-ins in some tests).
  MapFlowInterface* mapController = nullptr;
  // The dice flags live with the map screen until the board splits them out.
  MapFlowInterface* diceController = nullptr;
  void* mapUiManager = nullptr;  // the map's own interface (the board's)
  StairsFlowInterface* towerAndStairHandler = nullptr;
  // Supplied by the scene.
  void* mapObjects = nullptr;
  ItemManager* itemManager = nullptr;
  // The start-up coordinator and the account popups: set by Game before the
  // first step, null once they go, first at the end of a game.
  KalvorGameManager* gameManager = nullptr;
  FirstEntryPopup* firstEntryPopup = nullptr;
  EnterReferralPopup* enterReferralPopup = nullptr;
  EnterNamePopup* enterNamePopup = nullptr;
  ProfilePopup* profilePopup = nullptr;
  // The magic machine on the main menu.
  UI_MagicMachine* magicMachine = nullptr;
  // The server messages shown after a login.
  MessagesPanel* messagesPanel = nullptr;
  // The events, their badges and leaderboards.
  UI_LeaderBoard* leaderBoard = nullptr;
};

// The registry of the running game.
inline ReferencesManager& refs() {
  assert(ReferencesManager::Reference && "the registry is read with no game running");
  return *ReferencesManager::Reference;
}
// Whether a game runs. Only the request runner (driven alone by tests and the
// fuzz targets) and the tutorial hooks it calls run without one.
inline bool registryReady() { return ReferencesManager::Reference != nullptr; }

}  // namespace kalvor
