#pragma once

// TowerAndStairHandler: the palace screen. It builds the towers around the
// player's position from the tower designs, lights each stair from the stored
// map and stairs records (passed, current, locked), glides the camera to the
// current stair, opens a stair's map when its door is touched, moves the
// player up a stair when a door is won and offers the rating prompt.

#include <memory>
#include <vector>

#include "engine/scene/camera.h"
#include "game/core/flow_interfaces.h"
#include "game/palace/end_stair_popup.h"
#include "game/palace/stair_rules.h"
#include "game/palace/tower_designs.h"
#include "game/palace/ui_vote_popup.h"
#include "game/shell/popup_manager.h"

namespace kalvor {

class TutorialAndDialogManager;

class TowerAndStairHandler : public Screen, public StairsFlowInterface {
 public:
  static constexpr double kSpawnToCameraSeconds = 0.75;
  static constexpr double kCameraToEnableSeconds = 0.5;
  static constexpr double kCameraMoveSeconds = 0.7;
  static constexpr double kTutorialCameraAgainSeconds = 1.0;
  static constexpr float kCameraAboveFirstTower = 6;
  static constexpr float kCameraBelowLastTop = 6;

  // One shown stair and its parts.
  struct Stair {
    int stairNumber = 0;
    int index = 0;        // position among the stairs of its tower
    int towerNumber = 0;  // the design's 1-based number
    StairLook look = StairLook::AsDesigned;
    engine::NodeRef node, door, shadow, player, cloud, stars;
  };
  struct Tower {
    int towerIndex = 0;
    engine::NodeRef node;
    float botAnchor = 0;  // world heights
    float topAnchor = 0;
  };

  TowerAndStairHandler(ShellContext context, engine::Layer& stairsLayer, engine::Camera& camera,
                       TowerDesigns designs, PopupManager& popups,
                       TutorialAndDialogManager& dialogs);
  ~TowerAndStairHandler() override;

  // StairsFlowInterface
  void ShowStairs() override;
  void HideStairs() override;
  void IncreaseCurrentStair() override;

  void SpawnTowers();
  void AddTower(int towerIndex);
  // The shown stair of the current stair number, or null.
  const Stair* GetCurrentStairTransform() const;
  void SetStairsCameraBound();
  void CheckStairNumberForVotePopup();
  void CorrectPlayerStars();
  // A touch on a stair's door (only touchable doors take it).
  void OnDoorTouched(int stairNumber);

  float topBound = 0;
  float botBound = 0;
  int totalStairsInCurrentTower = 0;

  bool cameraEnabled() const { return cameraEnabled_; }
  bool towersShown() const { return !_towers.empty(); }
  const std::vector<Tower>& towers() const { return _towers; }
  const std::vector<Stair>& stairs() const { return _stairs; }
  const Stair* stair(int stairNumber) const;
  const TowerDesigns& designs() const { return designs_; }
  UIVotePopup& votePopup() { return *vote_; }
  EndStairPopup& endStairPopup() { return endStair_; }
  void ShowLastStairDialogSample() const { endStair_.ShowLastStairDialog(); }

 private:
  engine::Routine SetupTower();
  engine::Routine CameraAgain();
  void ApplyLook(Stair& stair, StairLook look, const PlayerProgress& progress);
  void ComputeBounds();
  void FollowCamera();
  // The tower and index that hold a stair number in the designs; false when none does.
  bool PositionOfStair(int stairNumber, int& towerIndex, int& stairIndex) const;

  engine::Camera& camera_;
  TowerDesigns designs_;
  PopupManager& popups_;
  TutorialAndDialogManager& dialogs_;
  std::unique_ptr<UIVotePopup> vote_;
  EndStairPopup endStair_;
  engine::NodeRef backdrop_, towersRoot_;
  std::vector<Tower> _towers;
  std::vector<Stair> _stairs;
  bool cameraEnabled_ = false;
  engine::RoutineHandle setup_;
  engine::Tween cameraMove_;
};

}  // namespace kalvor
