#pragma once

// The scene-wide registry: every main controller reaches the others through
// ReferencesManager::Reference. Game fills it before any start step runs and
// empties it when it goes; links to screens that are not built yet are null.

namespace kalvor {

class LevelManager;
class MainMenuUI;
class MapScreen;
class StairsScreen;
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

namespace engine {
class Camera;
}

class ReferencesManager {
 public:
  // Set by Game for its whole life.
  static ReferencesManager* Reference;

  LevelManager* levelManager = nullptr;
  MainMenuUI* mainMenuUI = nullptr;
  MapScreen* mapController = nullptr;
  // The dice flags live with the map screen until the board splits them out.
  MapScreen* diceController = nullptr;
  void* mapUiManager = nullptr;  // the map's own interface (the board's)
  PopupManager* popupManager = nullptr;
  LevelContentManager* contentManager = nullptr;
  ProgressData* progressManager = nullptr;
  UI_HUD* HUD_Manager = nullptr;
  StairsScreen* towerAndStairHandler = nullptr;
  SoundManager* soundManager = nullptr;
  // Supplied by the scene.
  void* mapObjects = nullptr;
  engine::Camera* VirtualCamera = nullptr;
  TutorialAndDialogManager* tutorialAndDialogManager = nullptr;
  // The shell's own single instances.
  LoadingAndErrorPopups* loadingAndErrorPopups = nullptr;
  UI_SideMenu* sideMenu = nullptr;
  ItemManager* itemManager = nullptr;
  // The start-up coordinator and the account popups.
  KalvorGameManager* gameManager = nullptr;
  FirstEntryPopup* firstEntryPopup = nullptr;
  EnterReferralPopup* enterReferralPopup = nullptr;
  EnterNamePopup* enterNamePopup = nullptr;
  ProfilePopup* profilePopup = nullptr;
  // The magic machine on the main menu.
  UI_MagicMachine* magicMachine = nullptr;
  // The server messages shown after a login.
  MessagesPanel* messagesPanel = nullptr;
};

// The registry of the running game.
inline ReferencesManager& refs() { return *ReferencesManager::Reference; }

}  // namespace kalvor
