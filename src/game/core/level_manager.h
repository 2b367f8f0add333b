#pragma once

// LevelManager: which screen is on view, and the moves between them. Every
// screen change is a cross-fade of two screen layers; the game-flow state
// changes only when the fade's callback runs, then the state's entry actions
// run. It also loads a mini-game board for the map point that asked for it,
// answers the back key and keeps the tutorial progress record.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "engine/loop/routine.h"
#include "engine/scene/layer.h"
#include "game/board/loaded_point.h"
#include "game/core/mini_game_board.h"
#include "game/core/mini_game_result.h"
#include "game/core/shared_enums.h"
#include "game/core/tutorial_progress.h"
#include "game/shell/back_keys.h"
#include "game/shell/screen.h"

namespace kalvor {

class LevelManager : public Screen {
 public:
  // The screen layers, owned by Game.
  struct Canvases {
    engine::Layer* mainMenuCanvas = nullptr;
    engine::Layer* levelSelectionCanvas = nullptr;
    engine::Layer* mapCanvas = nullptr;
    // One per mini-game kind, indexed by PuzzleType (None has none).
    std::array<engine::Layer*, 6> miniGameCanvases{};
    engine::Layer* miniGameCanvas(PuzzleType type) const {
      const auto i = static_cast<std::size_t>(type);
      return i < miniGameCanvases.size() ? miniGameCanvases[i] : nullptr;
    }
    // The layer the scene shows first.
    engine::Layer* first = nullptr;
  };

  // Fade timings: a load takes 0.75 + 1 + 1 = 2.75 s from call to new state.
  static constexpr double kFadeOutSeconds = 0.75;
  static constexpr double kBetweenSeconds = 1.0;
  static constexpr double kFadeInSeconds = 1.0;
  static constexpr double kMainMenuSettleSeconds = 0.5;

  LevelManager(ShellContext context, Canvases canvases, BackKeys& backKeys);
  ~LevelManager() override;

  // The start step: reads the tutorial progress and hands it to the tutorial.
  void Start();

  LoadingState loadingState() const { return _loadingState; }
  void setLoadingState(LoadingState state);
  void LoadingActions();
  void SetMiniGameLoadingStates();

  // Mini-games. The point's records stay the map's; the manager keeps links.
  void RegisterBoard(PuzzleType type, BoardBuilder builder);
  // What a game's entry costs (a Ticket), paid in the step that starts its
  // board: a stop during the fade spends nothing, and no board starts unpaid.
  struct EntryPrice {
    // Spends the price inside the open step; false: it cannot be paid.
    std::function<bool()> pay;
    // Where the player goes when it is not paid or not saved.
    std::function<void()> back;
  };
  void LoadPuzzleGame(LoadedPoint point);
  void LoadPuzzleGame(LoadedPoint point, EntryPrice price);
  void LoadVocabPass(LoadedPoint point);
  void LoadVocabDoor(LoadedPoint point);
  void LoadWakpad(LoadedPoint point);
  void LoadSodoko(LoadedPoint point);
  void LoadThreeLetter(LoadedPoint point);
  void LoadThreeLetter(LoadedPoint point, EntryPrice price);
  // The exit popup's yes: the board on view is left first (it keeps what the
  // player won so far), then the map loads.
  void LeaveMiniGame();
  // Whether a board builder is registered for the type (the map keeps the
  // player on the map for a puzzle type without one).
  bool HasBoard(PuzzleType type) const;
  // The board under a mini-game's layer, if one is loaded.
  MiniGameBoard* board(PuzzleType type) const;
  // The board on view (null on the other screens).
  MiniGameBoard* boardOnScreen() const;
  // Pauses or resumes the board on view (a tutorial dialog over it).
  void PauseMiniGame(bool paused);
  // The result of the loaded point with the given stars and the reward count
  // of its board: the value the stars-only forms of the victory popup open.
  MiniGameResult LoadedResult(int claimedStarNumber, int claimedStarBefore,
                              int totalLevelStar) const;

  void LoadMapScene();
  void OnMapLoadedSuccess();
  void LoadMainMenu();
  void LoadLevelSelection();
  engine::Routine FadeBetweenCanvases(engine::Layer* destination, std::function<void(bool)> result);

  void ContinueGame();
  void GiveUp();
  void ActivateMachine();
  void BackButtonPressed();
  // The tutorial leads the player through phases 1 to 11: the back key is
  // ignored in every state then.
  bool BackKeyIgnored() const;
  void QuitGame();

  TutorialProgress& GetTutorialProgress() { return _tutorialProgress; }
  void SaveTutorialProgress(int tutorialStep, bool isCompleted);
  // The chain has reached its last phase: the tutorial is complete, stored so.
  void EndTutorial();

  const Canvases& canvases() const { return canvases_; }
  engine::Layer* activeCanvas = nullptr;
  bool isTutorialPhase = true;
  TutorialPhase tutorialPhase = TutorialPhase::Map_01;
  LoadedMiniGame ActiveMiniGame = LoadedMiniGame::None;
  LoadedPoint loadedPoint;  // pointDetails and pointInformation of the last puzzle
  // Cross-fades started and not yet ended (tests and the driver wait on it).
  int fadesRunning() const { return fadesRunning_; }

 private:
  struct Slot {
    PuzzleType type = PuzzleType::None;
    engine::Layer* layer = nullptr;
    BoardBuilder builder;
    std::unique_ptr<MiniGameBoard> board;
  };
  Slot* slot(PuzzleType type);
  const Slot* slot(PuzzleType type) const;
  void LoadMiniGame(PuzzleType type, LoadedPoint point, EntryPrice price = {});
  void OnMiniGameFaded(PuzzleType type);
  void CrossFade(engine::Layer* destination, std::function<void(bool)> result);
  engine::Routine LoadMainMenuRoutine();
  void SetStairPosition(int towerIndex, int stairIndex, int stairNumber);
  void HideMap();
  void ResetBoards();

  Canvases canvases_;
  TutorialProgress _tutorialProgress;
  LoadingState _loadingState = LoadingState::Loading;
  std::vector<Slot> slots_;
  BackKeys& backKeys_;
  BackKeys::Registration back_;
  int fadesRunning_ = 0;
  // The price of the board the fade is bringing in.
  EntryPrice entryPrice_;
};

std::string_view toString(PuzzleType type);
std::string_view toString(TutorialPhase phase);

}  // namespace kalvor
