#pragma once

// DiceController: turns a roll into movement. A normal roll spends one
// "Normal Dice" and draws a weighted face; a golden roll walks the value the
// player picked; a tutorial point may fix the value. The piece then walks
// that many points along the links, asking for a direction at every fork,
// and the point it stops on acts.

#include <array>
#include <memory>
#include <vector>

#include "engine/loop/routine.h"
#include "engine/random.h"
#include "engine/scene/layer.h"
#include "game/board/dice_animation_event.h"
#include "game/board/map_point.h"
#include "game/shell/screen.h"

namespace kalvor {

class MapController;

enum class MoveDirection : int { none = 0, left = 1, right = 2 };

class DiceController : public Screen {
 public:
  static constexpr int MaxDoubleFace = 2;
  static constexpr float kStepJumpHeight = 0.75f;
  static constexpr float kLastJumpHeight = 1.25f;
  static constexpr double kStepSeconds = 0.25;
  static constexpr double kForkCheckSeconds = 0.2;
  static constexpr double kGoldenRollDelaySeconds = 0.6;
  static constexpr float kGoldenPinJumpPower = 1.25f;
  static constexpr double kGoldenPinJumpDelay = 0.3;

  DiceController(ShellContext context, MapController& map, engine::Layer& interfaceLayer);
  ~DiceController() override;

  void RollUpDice();
  void RollUpGoldenDice(std::vector<int> selectedNumbers);
  void RollExactNumber(int num);
  void StartMoveCharacter();
  void SelectLeftRoad();
  void SelectRightRoad();
  void JumpInCurrentPlace(int jumpNumber, double delay, float jumpPower);
  // The landing: the walk's end, the point's action and their saves, one commit.
  void CheckDestinationPoint();
  // Whether a roll from the current point can take a step: a point without
  // links (the map's end) or with a link to a missing point spends nothing.
  bool CanMove() const;
  // Walks a paid walk that has not landed (after a restart or a refused landing).
  void ResumeWalk();
  // The weighted draw with the repeat rule (steps 7 and 8 of a normal roll).
  int DrawFace();

  MapPoint* currentPoint = nullptr;
  bool playerCanRollUpDice = true;
  bool playerIsMoving = false;
  // A golden roll paid for, waiting its short pause before the walk: nothing
  // else may roll, open an offer or move the piece meanwhile.
  bool goldenRollPending = false;
  bool busy() const { return playerIsMoving || goldenRollPending; }
  int rolledNumber = 0;
  int lastRolledNumber = 0;
  int totalDoubleFace = 0;
  MoveDirection moveDirection = MoveDirection::none;
  // Face -> weight, faces 1..6 in order.
  std::array<double, 6> _diceFacesAndChances{23, 23, 23, 23, 5, 3};
  // Where the faces are drawn from; null: the game's random service.
  engine::Random* drawSource = nullptr;

  DiceAnimationEvent& animation() { return *animation_; }
  bool forkButtonsShown() const;
  void HideForkButtons();
  // Shown while the map is on view.
  void SetInterfaceVisible(bool visible);

 private:
  engine::Routine MoveToNextPoint();
  engine::Routine JumpInPlace(int jumpNumber, double delay, float jumpPower);
  engine::Routine GoldenRoll();
  void PlayCircleEffect();
  void SendRollEvent();

  MapController& map_;
  engine::NodeRef ui_;
  engine::NodeRef die_;
  engine::NodeRef rightButton_;
  engine::NodeRef leftButton_;
  engine::NodeRef circle_;
  std::unique_ptr<DiceAnimationEvent> animation_;
};

}  // namespace kalvor
