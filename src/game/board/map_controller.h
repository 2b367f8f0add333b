#pragma once

// MapController: the board map of the current stair. It loads the stair's
// design, binds every point to its stored state (the map record under
// "MapsAndTowersData"), draws the map in the world layer, keeps the
// checkpoints and the piece, stores the record after every change and moves
// the piece without dice (start point, nearest lower checkpoint, golden pin).
// It owns the dice, the point actions, the touches, the camera and the
// offers of the map.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/loop/routine.h"
#include "engine/scene/layer.h"
#include "game/board/map_point.h"
#include "game/board/map_record.h"
#include "game/board/maps_and_stairs.h"
#include "game/core/flow_interfaces.h"
#include "game/records/play_step.h"
#include "game/shell/screen.h"

namespace kalvor {

class DiceController;
class OnPointEnter;
class OnUserClick;
class MapCamera;
class GoldenDicePopup;
class GoldenPinPopup;
class NormalDiceRefillPopup;
class CoinRefillPopup;
class ActivateMachinePopup;

class MapController : public Screen, public MapFlowInterface, public PlayStep::Participant {
 public:
  // Piece placement.
  static constexpr float kPieceOffsetY = 0.4f;
  static constexpr float kPlaceJumpHeight = 1.5f;
  static constexpr double kPlaceJumpSeconds = 0.2;
  static constexpr double kGoldenPinEffectSeconds = 2.0;
  // Set once the map record was lost with no good copy (see LoadPointData).
  static constexpr std::string_view kRecordLostKey = "MapsAndTowersData.lost";
  // The highest stair the player had reached when it was lost: maps above it
  // were never met, so they hand out their items as usual.
  static constexpr std::string_view kRecordLostUpToKey = "MapsAndTowersData.lostUpToStair";
  // Whether the map of stair `mapId` may have handed out items before the loss.
  bool MetBeforeTheLoss(int mapId) const;

  // `mapLayer` is the world layer "Map"; `interfaceLayer` gets the map's
  // buttons (the die, the fork buttons).
  MapController(ShellContext context, engine::Layer& mapLayer, MapsAndStairs maps);
  ~MapController() override;

  // ---- what the flow asks (MapFlowInterface)
  int StarsWonBeforeTheLoss() override;
  void AddStarsWonBefore(int stars) override;
  void SetUpMap(int mapIndex) override { SetupMap(mapIndex); }
  void HideMap() override;
  void DestroyMap() override;
  void EnableCameraDrag(bool enabled) override;
  void RunCurrentPointAction() override;
  LoadedPoint CurrentPoint() override;
  bool PieceIsMoving() const override;
  bool PlayerCanRollUpDice() const override;
  int GetMapsCount() const override { return mapsAndStairs.GetMapsCount(); }
  void SetMapDataAfterWinState(int claimedStarNumber, int claimedStarBefore,
                               int totalLevelStar) override;
  void MovePlayerToStartPoint() override;
  // Puts the piece on point `pointId` without a walk and stores it there.
  void MovePlayerToPoint(int pointId);

  // ---- the map's own operations
  void SetupMap(int mapNumber);
  engine::Routine LoadPointData(std::function<void(bool)> action);
  void InitializeMap();
  void ShowMap();
  // The map record with the stairs record, in one commit (the open play
  // step's when there is one). False when the store refused it.
  bool SavePointData();
  // A paid roll of `steps` from the current point: stored as the walk still
  // to land (in the roll's step).
  void BeginWalk(int steps);
  // The steps of a paid walk that has not landed (0: none).
  int PendingWalkSteps();
  // The walk landed on the current point (in the landing's step).
  void EndWalk();
  // Shows the collection popup for every stored pending batch (those it
  // already holds it ignores).
  void ReopenPendingRewards();
  void MovePlayerToNewLocation(float x, float y);
  // One step of a walk: faces the way it goes, jumps, re-aims the camera.
  void MovePlayerToNewLocation(engine::Vec2 origin, engine::Vec2 destination, float jumpPower,
                               double jumpDuration, bool endJump);
  void AddCheckPointToList(MapPoint& point);
  // -1 when no checkpoint lies lower than the piece.
  int FindNearestCheckPointIndex() const;
  void TeleportToNearestCheckPoint();
  void UseGoldenPin();
  void SetSecretItems();
  int FindSecretItemID() const;
  // PointInformation.SetCheckPoint and PointDetails.CheckItemType of a point.
  void SetCheckPoint(MapPoint& point, bool goldenPinUsed);
  void CheckItemType(MapPoint& point);
  void LoadPuzzleGame(MapPoint& point);

  // Stars a map pays for its puzzle points, and the stars its door asks for.
  struct StarTotals {
    int maxStars = 0;
    int requireStars = 0;
  };
  static StarTotals CountStars(const MapDesign& design);
  static int StarsOf(PuzzleType type);

  // ---- state
  MapsAndStairs mapsAndStairs;
  std::vector<std::unique_ptr<MapPoint>> points;
  std::vector<MapPoint*> checkPoints;
  MapsAndTowersData mapsAndTowersData;
  int mapID = 0;
  int lastActivePoint = 0;
  int mapNumberToLoad = -1;
  // "LastActiveMapNumber", read once when the map starts; nothing writes it.
  int LastActiveMapNumber = 0;
  // Portal traps sprung during the portal tutorial (phase Map_05).
  int portalTraps = 0;
  // The request runner's connection flag (the start-up's probe sets it).
  bool connectedToInternet() const;
  // The entry of the loaded map in mapsAndTowersData (null while none is loaded).
  MapData* mapData();
  MapPoint* point(int id);
  MapPoint* currentPoint() const;
  const MapDesign* currentDesign() const;
  bool mapShown() const;
  bool mapLoaded() const { return static_cast<bool>(currentMap); }
  // The point named by the design's object name, or null.
  MapPoint* FindPointByObjectName(std::string_view name);

  engine::NodeRef currentMap;   // the map instance
  engine::NodeRef playerInMap;  // the piece
  engine::NodeRef goldenPinEffect;

  DiceController& dice() { return *dice_; }
  OnPointEnter& pointEnter() { return *pointEnter_; }
  OnUserClick& userClick() { return *userClick_; }
  MapCamera& camera() { return *camera_; }
  GoldenDicePopup& goldenDicePopup() { return *goldenDice_; }
  GoldenPinPopup& goldenPinPopup() { return *goldenPin_; }
  NormalDiceRefillPopup& normalDiceRefillPopup() { return *normalRefill_; }
  CoinRefillPopup& coinRefillPopup() { return *coinRefill_; }
  ActivateMachinePopup& activateMachinePopup() { return *activateMachine_; }
  engine::Layer& interfaceLayer() { return *interface_; }

  // Wires the HUD's golden-dice and golden-pin indicators to their offers
  // (the HUD is built before the map).
  void WireIndicators();

 private:
  void BuildMap(const MapDesign& design);
  void BuildPoint(engine::Node& parent, MapPoint& point);
  void BuildPath(engine::Node& parent, engine::Vec2 from, engine::Vec2 to);
  void RepairEntry(MapData& entry, const MapDesign& design);
  void SetCurrentPoint(MapPoint* point);
  void KeepForStep() override;
  void RestoreAfterRefusedStep() override;
  struct KeptPoint {
    PointCondition condition;
    ItemType itemType = ItemType::EmptyPoint;
  };
  struct Kept {
    MapsAndTowersData record;
    std::vector<KeptPoint> points;
    int currentPoint = -1;
    std::vector<int> checkPoints;
    bool valid = false;
  } kept_;

  engine::Layer& mapLayer_;
  engine::Layer* interface_ = nullptr;
  int designIndex_ = -1;
  int mapDataIndex_ = -1;
  std::unique_ptr<DiceController> dice_;
  std::unique_ptr<OnPointEnter> pointEnter_;
  std::unique_ptr<OnUserClick> userClick_;
  std::unique_ptr<MapCamera> camera_;
  std::unique_ptr<GoldenDicePopup> goldenDice_;
  std::unique_ptr<GoldenPinPopup> goldenPin_;
  std::unique_ptr<NormalDiceRefillPopup> normalRefill_;
  std::unique_ptr<CoinRefillPopup> coinRefill_;
  std::unique_ptr<ActivateMachinePopup> activateMachine_;
};

}  // namespace kalvor
