#pragma once

// Stand-ins for the map and stairs screens in tests that isolate another
// screen: they record what the flow asks and answer as the real ones do.

#include <vector>

#include "game/board/point_model.h"
#include "game/core/flow_interfaces.h"
#include "game/core/level_manager.h"

namespace kalvor {

struct MapStandIn : MapFlowInterface {
  LevelManager* levelManager = nullptr;  // told when the map is on view
  std::vector<int> setUps;
  int hidden = 0;
  int destroyed = 0;
  int pointActions = 0;
  int sentBack = 0;
  int mapsCount = 30;
  bool moving = false;
  bool canRoll = true;
  std::vector<std::vector<int>> wins;  // booked results
  PointDetails details;
  PointInformation information;

  void SetUpMap(int mapIndex) override {
    setUps.push_back(mapIndex);
    if (levelManager) levelManager->OnMapLoadedSuccess();
  }
  void HideMap() override { ++hidden; }
  void DestroyMap() override { ++destroyed; }
  void EnableCameraDrag(bool) override {}
  void RunCurrentPointAction() override { ++pointActions; }
  LoadedPoint CurrentPoint() override { return {&details, &information}; }
  bool PieceIsMoving() const override { return moving; }
  bool PlayerCanRollUpDice() const override { return canRoll; }
  int GetMapsCount() const override { return mapsCount; }
  void SetMapDataAfterWinState(int claimed, int before, int total) override {
    wins.push_back({claimed, before, total});
  }
  void MovePlayerToStartPoint() override { ++sentBack; }
};

struct StairsStandIn : StairsFlowInterface {
  int shown = 0;
  int hidden = 0;
  int raised = 0;
  void ShowStairs() override { ++shown; }
  void HideStairs() override { ++hidden; }
  void IncreaseCurrentStair() override { ++raised; }
};

}  // namespace kalvor
