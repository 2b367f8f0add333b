/*
 * Runs the map's roll buttons and the piece's walk. A new roll first checks that a step is
 * possible, then records the walk with BeginWalk inside a PlayStep, and only a successful commit
 * leads on to the die's animation or the walk itself. MoveToNextPoint takes the length from
 * rolledNumber, moves currentPoint along the links and ends in CheckDestinationPoint, which closes
 * the recorded walk and runs the point's action in a commit of its own. playerIsMoving and
 * goldenRollPending together make busy(), which keeps a second roll from starting meanwhile.
 */
#include "game/board/dice_controller.h"

#include <string>

#include "engine/analytics.h"
#include "engine/loop/tweener.h"
#include "game/board/map_controller.h"
#include "game/board/normal_dice_refill_popup.h"
#include "game/board/on_point_enter.h"
#include "game/core/analytics_ids.h"
#include "game/core/handy_logger.h"
#include "game/core/level_manager.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/core/tutorial_progress.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/play_step.h"
#include "game/rewards/chance_handler.h"
#include "game/shell/popup_manager.h"
#include "game/shell/sound_manager.h"
#include "game/shell/widgets.h"
#include "game/tutorial/tutorial_hooks.h"

namespace kalvor {

namespace {

// The map's interface, canvas units.
constexpr engine::Vec2 kDieSize{210, 210};
constexpr engine::Vec2 kDiePosition{540, 420};
constexpr engine::Vec2 kForkSize{190, 150};
constexpr engine::Vec2 kRightForkPosition{900, 470};
constexpr engine::Vec2 kLeftForkPosition{180, 470};
constexpr engine::Vec2 kCircleSize{1.6f, 1.6f};
constexpr double kCircleSeconds = 0.6;

bool popupOpen() {
  PopupManager& popups = *refs().popupManager;
  return popups.IsAnyPopupActive();
}

bool mapState() {
  LevelManager& lm = *refs().levelManager;
  return lm.loadingState() == LoadingState::MapLoaded;
}

}  // namespace

DiceController::DiceController(ShellContext context, MapController& map,
                               engine::Layer& interfaceLayer)
    : Screen(context), map_(map) {
  engine::Node& ui = addRoot(interfaceLayer.root(), "MapButtons");
  ui_ = &ui;
  engine::Node& die = ui::button(ui, "RollDiceButton", "Dice_6", kDieSize, kDiePosition);
  onTap(die, [this](const engine::PointerEventData&) { RollUpDice(); });
  die_ = &die;
  engine::Node& right =
      ui::button(ui, "RightRoadButton", "ForkArrow", kForkSize, kRightForkPosition);
  onTap(right, [this](const engine::PointerEventData&) { SelectRightRoad(); });
  right.setActive(false);
  rightButton_ = &right;
  engine::Node& left = ui::button(ui, "LeftRoadButton", "ForkArrow", kForkSize, kLeftForkPosition);
  // Both roads share one arrow picture; the negative x scale mirrors it for the left.
  left.setScale({-1, 1});
  onTap(left, [this](const engine::PointerEventData&) { SelectLeftRoad(); });
  left.setActive(false);
  leftButton_ = &left;
  // The animation calls this back once the roll has landed, so RollUpDice never starts a new walk
  // itself.
  animation_ =
      std::make_unique<DiceAnimationEvent>(loop(), owner(), die, [this] { StartMoveCharacter(); });
  addUpdate([this](const engine::Time& t) {
    // The rest time before the idle shake counts only while the map is shown.
    if (map_.mapShown()) animation_->Update(t.delta());
  });
}

DiceController::~DiceController() = default;

void DiceController::SetInterfaceVisible(bool visible) {
  if (engine::Node* ui = ui_.get()) ui->setActive(visible);
}

bool DiceController::forkButtonsShown() const {
  const engine::Node* r = rightButton_.get();
  return r && r->activeSelf();
}

void DiceController::HideForkButtons() {
  if (engine::Node* r = rightButton_.get()) r->setActive(false);
  if (engine::Node* l = leftButton_.get()) l->setActive(false);
}

void DiceController::PlayCircleEffect() {
  engine::Node* piece = map_.playerInMap.get();
  engine::Node* parent = piece ? piece->parent() : nullptr;
  if (!parent) return;
  engine::Node& circle = ui::picture(*parent, "RollCircle", "LightGlow", kCircleSize,
                                     {piece->position().x, piece->position().y - 0.3f});
  circle.setAsFirstSibling();
  circle.setScale(0.4f);
  own(tweens().scale(circle, 1.4f, kCircleSeconds));
  // The end of the fade removes the circle. It is reached through a NodeRef because the node may
  // be gone by then, for example with its parent.
  own(tweens().fade(circle, 0, kCircleSeconds)).onComplete([ref = engine::NodeRef(&circle)] {
    if (engine::Node* c = ref.get()) c->destroy();
  });
}

void DiceController::SendRollEvent() {
  services().analytics->designEvent("NormalDice:MapId_" + AnalyticsIds::Number(map_.mapID),
                                    std::nullopt);
}

// Draws a weighted face and limits repeats. A face equal to lastRolledNumber raises
// totalDoubleFace; a different face replaces lastRolledNumber but leaves the count as it is. With
// MaxDoubleFace at 2, the draws 4, 4, 4, 4 bring the count to 0, 1, 2, 3, and the fourth is drawn
// again with the weight of 4 at zero. The count then restarts at 0, while lastRolledNumber stays 4
// whatever the second draw gave.
int DiceController::DrawFace() {
  int face = 6;
  auto draw = [this, &face] {
    std::vector<ChancePercentage> choices;
    for (int f = 1; f <= 6; ++f)
      choices.emplace_back([&face, f] { face = f; }, _diceFacesAndChances[f - 1]);
    // Execute runs before the lambda returns, so the choices may hold a reference to the local
    // face. If no choice fires, face keeps its earlier value, at first 6.
    ChanceHandler(std::move(choices), drawSource ? drawSource : services().random).Execute();
  };
  draw();
  if (face == lastRolledNumber) {
    ++totalDoubleFace;
    if (totalDoubleFace > MaxDoubleFace) {
      // This one draw goes without the repeated face.
      const std::size_t repeated = static_cast<std::size_t>(face - 1);
      const double kept = _diceFacesAndChances[repeated];
      _diceFacesAndChances[repeated] = 0;
      draw();
      // The weight must come back before returning, or the face would stay out of later rolls too.
      _diceFacesAndChances[repeated] = kept;
      totalDoubleFace = 0;
    }
  } else {
    lastRolledNumber = face;
  }
  return face;
}

bool DiceController::CanMove() const {
  const MapPoint* here = currentPoint;
  if (!here) return false;
  if (here->links().empty()) {
    HandyLogger::Reference().Log("End Of Map: nothing to roll for");
    return false;
  }
  // Every link is checked, not just the first, because the road at a fork is chosen after the roll
  // is paid. Only this first step is covered; MoveToNextPoint checks the later ones as it reaches
  // them.
  for (int link : here->links())
    if (!map_.point(link)) {
      HandyLogger::Reference().Log(
          "Link to a missing point " + std::to_string(link) + ": nothing to roll for", "red");
      return false;
    }
  return true;
}

// Sets the length from the recorded walk and goes straight to the steps: no die is spent, no face
// is drawn and BeginWalk is not called again. Zero or fewer steps means no walk is owed.
void DiceController::ResumeWalk() {
  const int steps = map_.PendingWalkSteps();
  if (steps <= 0 || busy()) return;
  HandyLogger::Reference().Log("A paid walk of " + std::to_string(steps) + " goes on");
  rolledNumber = steps;
  playerIsMoving = true;
  playerCanRollUpDice = false;
  start(MoveToNextPoint());
}

void DiceController::RollUpDice() {
  if (!playerCanRollUpDice || goldenRollPending || popupOpen() || !mapState()) return;
  if (map_.PendingWalkSteps() > 0) {
    // Paid for already: it walks without a new die.
    ResumeWalk();
    return;
  }
  if (!CanMove()) return;
  LevelManager& lm = *refs().levelManager;
  const int lastBefore = lastRolledNumber;
  const int doublesBefore = totalDoubleFace;
  // DrawFace changes these two members directly. After a refused commit they are put back by hand,
  // or the repeat rule would count a roll that never took place.
  auto refused = [this, lastBefore, doublesBefore] {
    lastRolledNumber = lastBefore;
    totalDoubleFace = doublesBefore;
  };
  // This branch takes the number from the point: it spends no die, and it leaves DrawFace and its
  // repeat counters alone.
  if (lm.isTutorialPhase && static_cast<int>(lm.tutorialPhase) <= 11 && currentPoint &&
      currentPoint->preDefineDice) {
    // The point's die moves on only once the roll is saved.
    PreDefineDiceForTutorials next = *currentPoint->preDefineDice;
    next.SetPointPassed();
    PlayStep step("tutorial roll");
    ItemManager::AddEventsItemsBalance(AssetIds::TotalRolledDice, 1);
    map_.BeginWalk(next.NextDiceNumber);
    if (!step.Commit()) return;
    *currentPoint->preDefineDice = next;
    PlayCircleEffect();
    playerIsMoving = true;
    playerCanRollUpDice = false;
    SendRollEvent();
    TellTutorial(tutorial::DiceRolled{});
    rolledNumber = next.NextDiceNumber;
    animation_->SetDiceFace(rolledNumber);
    return;
  }
  auto* dice = AssetFinder::FindPlayerItemByName(TagsAndPrefs::NormalDice);
  // The guided tutorial shows the dice as endless and keeps the game offline,
  // where the welcome gift of dice would come from: past its fixed rolls a
  // player with none left rolls for free instead of meeting a refill that a
  // new player's coins cannot pay.
  const bool guidedFreeRoll = lm.isTutorialPhase &&
                              IsGuidedTutorialPhase(static_cast<int>(lm.tutorialPhase)) &&
                              (!dice || dice->Quantity <= 0);
  if (!guidedFreeRoll && (!dice || dice->Quantity <= 0)) {
    map_.normalDiceRefillPopup().ShowRefillPopup();
    return;
  }
  // The die, both counters and the walk it pays for: one commit.
  PlayStep step("roll");
  // dice cannot be null here: without a free roll, the check above has returned unless the record
  // exists with at least one die.
  if (!guidedFreeRoll) ItemManager::Decrease(dice->PlayerAsset, 1, "Map");
  ItemManager::AddEventsItemsBalance(AssetIds::TotalRolledDice, 1);
  // The draw comes before the next two calls because both record its value.
  rolledNumber = DrawFace();
  ItemManager::AddEventsItemsBalance(AssetIds::TotalRolledDiceNumber, rolledNumber);
  map_.BeginWalk(rolledNumber);
  if (!step.Commit()) {
    refused();
    return;
  }
  PlayCircleEffect();
  playerIsMoving = true;
  playerCanRollUpDice = false;
  SendRollEvent();
  animation_->SetDiceFace(rolledNumber);
}

void DiceController::RollUpGoldenDice(std::vector<int> selectedNumbers) {
  if (selectedNumbers.empty() || busy()) return;
  if (!CanMove()) return;
  // The counter and the walk go with the payment when the popup's step holds them.
  PlayStep step("golden roll");
  ItemManager::AddEventsItemsBalance(AssetIds::GoldenDiceUsed, 1);
  map_.BeginWalk(selectedNumbers[0]);
  // Raised before the commit so that busy() already holds while the payment is being settled.
  goldenRollPending = true;
  rolledNumber = selectedNumbers[0];
  // The result is handled by callbacks because a surrounding step, such as the golden dice
  // popup's, may settle only after this method has returned. A refusal lowers the flag again; a
  // commit starts the routine that lowers it.
  PlayStep::IfRefused([this] { goldenRollPending = false; });
  PlayStep::AfterCommit([this] { start(GoldenRoll()); });
  step.Commit();
}

engine::Routine DiceController::GoldenRoll() {
  co_await engine::Wait{kGoldenRollDelaySeconds};
  // The pending flag gives way to playerIsMoving with no wait in between, so no other routine can
  // find busy() false here.
  goldenRollPending = false;
  PlayCircleEffect();
  playerIsMoving = true;
  playerCanRollUpDice = false;
  animation_->SetDiceFace(rolledNumber);
}

// Walks a given number without a die or its animation: nothing is spent, and the steps start as
// soon as the commit succeeds.
void DiceController::RollExactNumber(int num) {
  if (!playerCanRollUpDice || busy() || !CanMove()) return;
  rolledNumber = num;
  PlayStep step("exact roll");
  map_.BeginWalk(num);
  if (!step.Commit()) return;
  playerIsMoving = true;
  start(MoveToNextPoint());
}

void DiceController::StartMoveCharacter() { start(MoveToNextPoint()); }

void DiceController::SelectLeftRoad() {
  moveDirection = MoveDirection::left;
  HideForkButtons();
}

void DiceController::SelectRightRoad() {
  moveDirection = MoveDirection::right;
  HideForkButtons();
}

// Walks point by point, one jump per pass. With 3 steps, the first two jumps use kStepJumpHeight
// and the third uses kLastJumpHeight with last set. A point without links or a link to a missing
// point ends the walk early, without that final jump, yet the landing below still runs where the
// piece stands.
engine::Routine DiceController::MoveToNextPoint() {
  float height = kStepJumpHeight;
  double seconds = kStepSeconds;
  // The walk's own count: a roll during the walk must not change its length.
  const int steps = rolledNumber;
  for (int i = 0; i < steps; ++i) {
    MapPoint* here = currentPoint;
    if (!here) break;
    if (here->links().empty()) {
      HandyLogger::Reference().Log("End Of Map");
      break;
    }
    int link = here->links()[0];
    if (here->links().size() >= 2) {
      if (engine::Node* r = rightButton_.get()) r->setActive(true);
      if (engine::Node* l = leftButton_.get()) l->setActive(true);
      while (moveDirection == MoveDirection::none) co_await engine::Wait{kForkCheckSeconds};
      // Link 0 is the right road and link 1 the left; further links are not offered.
      link = here->links()[moveDirection == MoveDirection::left ? 1 : 0];
      // Cleared at once, or the next fork in this walk would take the old answer without asking.
      moveDirection = MoveDirection::none;
    }
    bool last = false;
    if (i == steps - 1) {
      height = kLastJumpHeight;
      seconds = kStepSeconds;
      last = true;
    }
    MapPoint* next = map_.point(link);
    if (!next) {
      HandyLogger::Reference().Log("Link to a missing point " + std::to_string(link), "red");
      break;
    }
    map_.MovePlayerToNewLocation(here->position, next->position, height, seconds, last);
    refs().soundManager->PlayJumpSound();
    // Set as the jump starts, not when it ends: during the wait currentPoint is already the point
    // the piece is heading for.
    currentPoint = next;
    co_await engine::Wait{seconds};
  }
  // Both flags change before the landing, so anything the point's action asks of busy() finds the
  // walk over.
  playerIsMoving = false;
  playerCanRollUpDice = true;
  CheckDestinationPoint();
}

void DiceController::CheckDestinationPoint() {
  PlayStep step("landing");
  map_.EndWalk();
  // Without a current point there is no action, but the walk is still closed and saved.
  if (currentPoint) map_.pointEnter().DoRelaitedAction(*currentPoint);
  map_.SavePointData();
  step.Commit();
}

void DiceController::JumpInCurrentPlace(int jumpNumber, double delay, float jumpPower) {
  start(JumpInPlace(jumpNumber, delay, jumpPower));
}

engine::Routine DiceController::JumpInPlace(int jumpNumber, double delay, float jumpPower) {
  for (int i = 0; i < jumpNumber; ++i) {
    MapPoint* here = currentPoint;
    if (!here) co_return;
    // Start and target are the same point, so only the height shows. A jump takes kStepSeconds,
    // 0.25, so a delay of 0.3 leaves a pause of 0.05 between jumps, while a delay under 0.25 would
    // start the next one too soon.
    map_.MovePlayerToNewLocation(here->position, here->position, jumpPower, kStepSeconds, true);
    refs().soundManager->PlayJumpSound();
    co_await engine::Wait{delay};
  }
}

}  // namespace kalvor
