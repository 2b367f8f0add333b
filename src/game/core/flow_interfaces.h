#pragma once

// What the game flow asks of the map and the stairs: interfaces, not screens.
// MapController and TowerAndStairHandler implement them and sit in the
// registry; the flow (level manager, popups) talks to them through these
// alone, and tests put stand-ins in their place.

#include "game/board/loaded_point.h"

namespace kalvor {

// The board map of the current stair, with the dice flags the back key reads.
class MapFlowInterface {
 public:
  virtual ~MapFlowInterface() = default;
  // Builds and shows the map of index `mapIndex` (stair number - 1); calls the
  // level manager's OnMapLoadedSuccess once it is on view.
  virtual void SetUpMap(int mapIndex) = 0;
  // Hidden maps stay in memory; a destroyed one is built again next time.
  virtual void HideMap() = 0;
  virtual void DestroyMap() = 0;
  virtual void EnableCameraDrag(bool enabled) = 0;
  // Runs the action of the point the piece stands on (an interrupted puzzle
  // point is offered again).
  virtual void RunCurrentPointAction() = 0;
  // The point the piece stands on.
  virtual LoadedPoint CurrentPoint() = 0;
  virtual bool PieceIsMoving() const = 0;
  virtual bool PlayerCanRollUpDice() const = 0;
  // The number of playable stairs (maps of the map set).
  virtual int GetMapsCount() const = 0;
  // Books a puzzle result of the current point (stars now, before, of the level).
  virtual void SetMapDataAfterWinState(int claimedStarNumber, int claimedStarBefore,
                                       int totalLevelStar) = 0;
  // After the map record was lost: the stars the stairs record counts on this
  // map that no known win explains (wins paid before the loss); 0 otherwise.
  virtual int StarsWonBeforeTheLoss() { return 0; }
  // Counts stars on the current map that the stairs record already has.
  virtual void AddStarsWonBefore(int /*stars*/) {}
  // Puts the piece back on the map's start point (the shut door sends it back).
  virtual void MovePlayerToStartPoint() = 0;
};

// The palace towers and stairs.
class StairsFlowInterface {
 public:
  virtual ~StairsFlowInterface() = default;
  virtual void ShowStairs() = 0;
  virtual void HideStairs() = 0;
  // Moves the player one stair up (the door was won).
  virtual void IncreaseCurrentStair() = 0;
};

}  // namespace kalvor
