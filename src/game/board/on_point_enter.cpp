/*
 * Runs the effect of the map point the piece stands on. DoRelaitedAction opens a PlayStep,
 * switches on the point's item type, then runs the tutorial hooks and saves before it commits.
 * Item cases go through the GiveUser wrappers into Give, which marks the point Achieved once the
 * item is accepted. Popups and puzzle loads are queued with PlayStep::AfterCommit, so nothing
 * opens on state that is not yet on disk. The point's condition is the state that Give and the map
 * record share, which is why saving comes after giving.
 */
#include "game/board/on_point_enter.h"

#include <string>

#include "game/board/dice_controller.h"
#include "game/board/map_controller.h"
#include "game/core/flow_interfaces.h"
#include "game/core/handy_logger.h"
#include "game/core/level_manager.h"
#include "game/core/mini_game_kinds.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/play_step.h"
#include "game/records/player_inventory.h"
#include "game/rewards/pending_batches.h"
#include "game/shell/loading_and_error_popups.h"
#include "game/shell/popup_manager.h"
#include "game/shell/ui_hud.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor {

namespace {

void log(std::string_view text) { HandyLogger::Reference().Log(text); }

// Compared with the tutorial phase as a number: during the tutorial, phase 11 loads a puzzle
// directly, while phase 12 and later ones get the menu first.
constexpr int kFirstPuzzleMenuPhase = 12;

}  // namespace

// The enumerator's number is the index into the table, so the names must stay in ItemType's order.
// Index 1 gives "Coin"; -1 or 24 falls outside and gives "Unknown".
std::string_view OnPointEnter::ItemTypeName(ItemType type) {
  static constexpr std::string_view names[] = {"EmptyPoint",
                                               "Coin",
                                               "MultipleCoin",
                                               "BagOfCoin",
                                               "BarrelOfCoin",
                                               "Ticket",
                                               "MultipleTicket",
                                               "RollOfTicket",
                                               "GoldenPin",
                                               "MultipleGoldenPin",
                                               "GoldenDice",
                                               "MultipleGoldenDice",
                                               "NormalDice",
                                               "MultipleNormalDice",
                                               "WoodenChest",
                                               "SilverChest",
                                               "GoldenChest",
                                               "RoyalChest",
                                               "LegendaryChest",
                                               "Portal",
                                               "TutorialActionPoint",
                                               "SecretItem",
                                               "Puzzle",
                                               "Checkpoint"};
  const int i = static_cast<int>(type);
  // The bound repeats the table's length: a name added above needs this number raised with it, or
  // the new type is reported as "Unknown".
  return i >= 0 && i < 24 ? names[i] : std::string_view("Unknown");
}

std::string_view OnPointEnter::PuzzleTitle(PuzzleType type) { return MiniGameKindOf(type).title; }

// Ends in one of three ways: refused (unknown item or bad amount), credited at once (no collection
// popup available), or stored as a pending batch that the popup shows after the commit. The
// condition turns Achieved only on the last two, so a refused item stays on its point.
void OnPointEnter::Give(MapPoint& point, std::string_view itemName, int amount) {
  auto* item = AssetFinder::FindPlayerItemByName(itemName);
  if (!item) {
    // The point keeps its item until the inventory can take it.
    HandyLogger::Reference().Log("No inventory item named " + std::string(itemName), "red");
    return;
  }
  // Zero and kBalanceCeiling itself pass; -1 or kBalanceCeiling + 1 is refused before the
  // condition or any balance is touched.
  if (amount < 0 || amount > ItemManager::kBalanceCeiling) {
    HandyLogger::Reference().Log("Point " + std::to_string(point.id()) + " gives " +
                                     std::to_string(amount) + " " + std::string(itemName) +
                                     ": refused, the point keeps it",
                                 "red");
    return;
  }
  PlayerInventory* inventory = PlayerInventory::refrence;
  PopupManager* popups = refs().popupManager;
  if (!inventory || !popups || !popups->HasItemCollectPopup()) {
    // Without the collection popup the point would empty and the item be lost: credit it here.
    HandyLogger::Reference().Log(
        "No item collection popup: " + std::string(itemName) + " credited at once", "red");
    // The result decides the condition: when Increase reports failure the point is not marked, so
    // it still holds its item.
    if (ItemManager::Increase(item->PlayerAsset, amount, "Map"))
      point.pointInformation.pointCondition.condition = Condition::Achieved;
    return;
  }
  // The point empties in the same commit that keeps its items waiting for
  // «دریافت»; the popup opens once both are on disk.
  point.pointInformation.pointCondition.condition = Condition::Achieved;
  // Store must see the batch before the lambda below moves it away; in the other order it would be
  // handed a moved-from batch. Storing also comes before the commit, so the waiting items and the
  // emptied point are saved together.
  RewardBatch batch;
  batch.Add(item->PlayerAsset, amount);
  PendingBatches::Store(batch, "Map");
  // The callback owns its batch because it may run after this function has returned, and it asks
  // refs() for the popup manager again instead of keeping the pointer checked above.
  PlayStep::AfterCommit(
      [batch = std::move(batch)] { refs().popupManager->ShowCollectItemPopup(batch, "Map"); });
}

void OnPointEnter::GiveUserCoin(MapPoint& p, int amount) { Give(p, TagsAndPrefs::Coin, amount); }
void OnPointEnter::GiveUserTicket(MapPoint& p, int amount) {
  Give(p, TagsAndPrefs::Ticket, amount);
}
void OnPointEnter::GiveUserGoldenPin(MapPoint& p, int amount) {
  Give(p, TagsAndPrefs::GoldenPin, amount);
}
void OnPointEnter::GiveUserGoldenDice(MapPoint& p, int amount) {
  Give(p, TagsAndPrefs::GoldenDice, amount);
}
void OnPointEnter::GiveUserNormalDice(MapPoint& p, int amount) {
  Give(p, TagsAndPrefs::NormalDice, amount);
}
// A chest point gives exactly one chest, whatever its ItemAmount says.
void OnPointEnter::GiveUserChest(MapPoint& p, std::string_view chestName) { Give(p, chestName, 1); }

// Asks the level manager whether the puzzle type has a board. On failure the type's name goes to
// the log and the player's title for it into an error box; the caller then skips the puzzle but
// still finishes its step.
bool OnPointEnter::PuzzleCanStart(const MapPoint& point) const {
  const PuzzleType type = point.pointDetails.puzzleType;
  LevelManager& lm = *refs().levelManager;
  if (lm.HasBoard(type)) return true;
  HandyLogger::Reference().Log(
      "No board is registered for " + std::string(toString(type)) + "; the player stays on the map",
      "red");
  refs().loadingAndErrorPopups->ShowErrorMessage(
      "بازی «" + std::string(PuzzleTitle(type)) +
      "» هنوز آماده نیست؛ به‌زودی می‌توانی آن را بازی "
      "کنی.");
  return false;
}

// Each case leaves the switch with break, not return, so the tutorial check, the saves and the
// commit at the end run even when nothing was given or a puzzle could not start. A new case must
// do the same, or its step would end without reaching Commit.
void OnPointEnter::DoRelaitedAction(MapPoint& point) {
  // The action and its saves are one commit (the landing's, after a walk).
  PlayStep step("point action");
  const int amount = point.pointDetails.ItemAmount;
  switch (point.pointDetails.itemType) {
    case ItemType::EmptyPoint:
      log("Standing on empty point");
      break;
    case ItemType::Coin:
    case ItemType::MultipleCoin:
    case ItemType::BagOfCoin:
    case ItemType::BarrelOfCoin:
      GiveUserCoin(point, amount);
      break;
    case ItemType::Ticket:
    case ItemType::MultipleTicket:
    case ItemType::RollOfTicket:
      GiveUserTicket(point, amount);
      break;
    case ItemType::GoldenPin:
    case ItemType::MultipleGoldenPin:
      GiveUserGoldenPin(point, amount);
      break;
    case ItemType::GoldenDice:
    case ItemType::MultipleGoldenDice:
      GiveUserGoldenDice(point, amount);
      break;
    case ItemType::NormalDice:
    case ItemType::MultipleNormalDice:
      GiveUserNormalDice(point, amount);
      break;
    case ItemType::WoodenChest:
      GiveUserChest(point, TagsAndPrefs::WoodenChest);
      break;
    case ItemType::SilverChest:
      GiveUserChest(point, TagsAndPrefs::SilverChest);
      break;
    case ItemType::GoldenChest:
      GiveUserChest(point, TagsAndPrefs::GoldenChest);
      break;
    case ItemType::RoyalChest:
      GiveUserChest(point, TagsAndPrefs::RoyalChest);
      break;
    case ItemType::LegendaryChest:
      GiveUserChest(point, TagsAndPrefs::LegendaryChest);
      break;
    case ItemType::Portal:
      ActivatePortal();
      break;
    case ItemType::Puzzle: {
      if (!PuzzleCanStart(point)) break;
      LevelManager& lm = *refs().levelManager;
      // The puzzle opens once the step that brought the piece here is saved.
      if (!lm.isTutorialPhase || static_cast<int>(lm.tutorialPhase) >= kFirstPuzzleMenuPhase) {
        // The callback keeps a reference to the point and the this pointer, so both must still be
        // alive when the commit runs it. The same holds for the point in the branch below.
        PlayStep::AfterCommit([this, &point] { ShowPuzzleMenu(point); });
      } else {
        PlayStep::AfterCommit([&point] {
          refs().levelManager->LoadPuzzleGame(point.loaded());
          refs().HUD_Manager->HideBottomIndicators();
        });
      }
      break;
    }
    case ItemType::SecretItem:
      log("SecretItem is under development");
      break;
    // TutorialActionPoint lands here and is merely logged; its real work is done by
    // CheckForTutorialActions after the switch.
    default:
      log("Out Of State : " + std::string(ItemTypeName(point.pointDetails.itemType)));
      break;
  }
  // Called after the switch, so the tutorial sees the point with the condition Give has just set.
  CheckForTutorialActions(point);
  map_.CheckItemType(point);
  // Saved after the steps above, so that a condition changed to Achieved is part of the record
  // written in this step.
  map_.SavePointData();
  if (PlayerInventory* inventory = PlayerInventory::refrence) inventory->SavePlayerInventory();
  // Must stay last: the condition, the map record and the inventory belong to one commit, and the
  // popups queued above wait for it.
  step.Commit();
}

// The piece leaves the portal here, but DoRelaitedAction goes on with the portal's own point, so
// the tutorial hooks that follow are told about the portal and not about the checkpoint. The trap
// counter rises only in phase Map_05.
void OnPointEnter::ActivatePortal() {
  map_.TeleportToNearestCheckPoint();
  if (TutorialPhaseIs(TutorialPhase::Map_05)) ++map_.portalTraps;
}

void OnPointEnter::ShowPuzzleMenu(MapPoint& point) {
  refs().popupManager->ShowEnterPuzzlePopup(point.loaded());
}

// Does nothing outside the tutorial. Inside it the tutorial hears of each entered point, and a
// TutorialActionPoint whose ItemAmount is 0 also raises the stair and opens the level selection;
// with any other amount the point is only reported.
void OnPointEnter::CheckForTutorialActions(MapPoint& point) {
  LevelManager& lm = *refs().levelManager;
  if (!lm.isTutorialPhase) return;
  log("Check for tutorial actions");
  // Copied before the tutorial is told, so the test below uses the amount the point had on entry.
  const int amount = point.pointDetails.ItemAmount;
  TellTutorial(tutorial::PointEntered{point, map_});
  if (point.pointDetails.itemType == ItemType::TutorialActionPoint && amount == 0) {
    refs().towerAndStairHandler->IncreaseCurrentStair();
    lm.LoadLevelSelection();
    log("Load Stair And Scape VocabDoor");
  }
}

}  // namespace kalvor
