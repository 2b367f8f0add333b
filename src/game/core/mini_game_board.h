#pragma once

// MiniGameBoard: one mini-game's board under its screen layer. The level
// manager makes a board from the registered builder of the puzzle type when
// its layer has faded in, enters it, pauses it when asked, makes it leave
// when another screen fades in, and destroys it (with everything it started)
// when the map is loaded again. Each mini-game derives its controller from it.
//
// A board that is not on screen, or is paused, runs no frame hook: boards add
// their frame hooks through addUpdate/addLateUpdate below (a countdown ticks
// from one, so it stops with them).
//
// A board ends through Finish: one step that makes every change of the win
// and opens the victory popup with the result.

#include <functional>
#include <memory>

#include "engine/loop/routine.h"
#include "game/board/loaded_point.h"
#include "game/core/mini_game_kinds.h"
#include "game/core/mini_game_result.h"
#include "game/shell/back_keys.h"
#include "game/shell/screen.h"

namespace kalvor {

class LevelManager;

class MiniGameBoard : public Screen {
 public:
  using Screen::Screen;

  // ---- lifecycle (the level manager calls these)
  // The board's layer is on view; its frame hooks run from now on.
  void Enter();
  // Another screen took the view: hooks stop. The back key Finish holds stays
  // held until the board goes (the fade away must not offer to leave).
  void Leave();
  // While paused (a tutorial dialog over the board) the hooks do not run.
  void Pause(bool paused);
  bool onScreen() const { return entered_; }
  bool paused() const { return paused_; }
  // Whether the frame hooks run this frame.
  bool running() const { return entered_ && !paused_; }

  // ---- the finish step
  // Makes every change of the win at once: holds the back key (the player
  // cannot leave between the stars and the coins), credits the new stars
  // under the kind's source label, books the point on the map. Then it plays
  // `closing` (the board's own end animation; may be empty) and opens the
  // victory popup with the result. Once per board: a second call is ignored.
  void Finish(MiniGameResult result, engine::Routine closing = {});
  bool finished() const { return finished_; }

  // The kind of this board (set by the level manager before Enter).
  const MiniGameKind& kind() const { return MiniGameKindOf(type_); }

  // Wakpad's continue and final-result actions; other boards ignore them.
  virtual void ContinueGame() {}
  virtual void GiveUp() {}
  // The count the level reward is based on (VocabPass: its rewardMultiplier;
  // Wakpad: its score, the words solved); 0 for boards that pay none.
  virtual int RewardCount() const { return 0; }

 protected:
  // What a board does on the lifecycle steps besides the hooks stopping.
  virtual void OnEnter() {}
  virtual void OnLeave() {}
  virtual void OnPause(bool /*paused*/) {}

  // Frame hooks that run only while the board is on screen and not paused
  // (they hide Screen's own, so a board cannot add one that runs hidden).
  void addUpdate(engine::Loop::Hook hook);
  void addLateUpdate(engine::Loop::Hook hook);

 private:
  friend class LevelManager;
  engine::Routine FinishAfter(MiniGameResult result, engine::Routine closing);

  PuzzleType type_ = PuzzleType::None;
  BackKeys* backKeys_ = nullptr;
  bool entered_ = false;
  bool paused_ = false;
  bool finished_ = false;
  BackKeys::Registration finishBack_;
};

// Builds a board under `layerRoot` (its root becomes the layer's first child);
// the board reads its level from `point`.
using BoardBuilder = std::function<std::unique_ptr<MiniGameBoard>(
    ShellContext context, engine::Node& layerRoot, LoadedPoint point)>;

}  // namespace kalvor
