/*
 * Lets a developer choose a stair number and then rewrites the stored and live progress so that
 * the player stands on that stair. The minus and plus buttons change typedStair, ShowTyped copies
 * it to the label, and the confirm button hands it to SetupLevel. SetupLevel looks up the star
 * totals, saves the stairs progress, sets the tutorial back to the start of one phase and closes
 * the panel. Two more buttons only show sample popups and leave typedStair alone.
 */
#include "game/palace/stair_jump_panel.h"

#include <algorithm>
#include <string>

#include "engine/prefs_store.h"
#include "game/board/map_controller.h"
#include "game/core/flow_interfaces.h"
#include "game/core/handy_logger.h"
#include "game/core/level_manager.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/palace/stair_rules.h"
#include "game/palace/tower_and_stair_handler.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/progress_data.h"
#include "game/shell/popup_manager.h"
#include "game/shell/widgets.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor {

namespace {

using engine::Vec2;

constexpr Vec2 kOpenSize{150, 90};
// The two sample buttons hang below this point in steps of 110, at y 1590 and 1480. With buttons
// 90 high that leaves a gap of 20.
constexpr Vec2 kOpenPosition{150, 1700};
constexpr Vec2 kPanelSize{520, 380};
constexpr Vec2 kPanelPosition{540, 1180};
constexpr Vec2 kStepSize{110, 110};
constexpr Vec2 kGoSize{300, 110};

}  // namespace

StairJumpPanel::StairJumpPanel(ShellContext context, engine::Node& parent,
                               const TowerAndStairHandler& stairs)
    : Screen(context), stairs_(stairs) {
  engine::Node& root = addRoot(parent, "StairTest");
  engine::Node& open = ui::button(root, "StairTestButton", "Button", kOpenSize, kOpenPosition,
                                  "پله", {40, ui::kWhite, 0, true});
  engine::Node& panel = ui::picture(root, "StairTestPanel", "Panel", kPanelSize, kPanelPosition);
  panel.setActive(false);
  panel_ = &panel;
  onTap(open, [this](const engine::PointerEventData&) {
    panel_->setActive(!panel_->activeSelf());
    // The label is refreshed on each toggle because typedStair is public and may have been changed
    // without a call to ShowTyped.
    ShowTyped();
  });
  ui::label(panel, "StairTestTitle", "پرش به پله", {0, 130}, {44, ui::kInk, 480, true});
  number_ = &ui::label(panel, "StairTestNumber", "1", {0, 10}, {64, ui::kInk, 200, true});
  onTap(ui::button(panel, "StairTestMinus", "Button", kStepSize, {-170, 10}, "-",
                   {60, ui::kWhite, 0, true}),
        [this](const engine::PointerEventData&) {
          typedStair = std::max(1, typedStair - 1);
          ShowTyped();
        });
  onTap(ui::button(panel, "StairTestPlus", "Button", kStepSize, {170, 10}, "+",
                   {60, ui::kWhite, 0, true}),
        [this](const engine::PointerEventData&) {
          // The limit is asked for at each tap. A typedStair set too high from outside comes back
          // down here: with 20 maps, 25 becomes min(20, 26) = 20.
          typedStair = std::min(MaxStair(), typedStair + 1);
          ShowTyped();
        });
  onTap(ui::button(panel, "StairTestGo", "ButtonConfirm", kGoSize, {0, -120}, "برو",
                   {48, ui::kWhite, 0, true}),
        [this](const engine::PointerEventData&) { SetupLevel(typedStair); });
  // Samples of the popups, for looking at them without playing to them.
  onTap(ui::button(root, "StairTestReward", "Button", kOpenSize, kOpenPosition - Vec2{0, 110},
                   "جایزه", {36, ui::kWhite, 0, true}),
        [](const engine::PointerEventData&) { ShowSampleRewards(); });
  onTap(ui::button(root, "StairTestDialog", "Button", kOpenSize, kOpenPosition - Vec2{0, 220},
                   "گفتگو", {36, ui::kWhite, 0, true}),
        [this](const engine::PointerEventData&) { stairs_.ShowLastStairDialogSample(); });
}

void StairJumpPanel::ShowSampleRewards() {
  RewardBatch batch;
  // The first entry names std::pair so that the element type can be deduced; the other entries
  // take it over. A name for which the finder returns null is left out of the batch.
  for (auto [name, amount] : {std::pair{TagsAndPrefs::Coin, 150},
                              {TagsAndPrefs::Ticket, 2},
                              {TagsAndPrefs::GoldenPin, 2},
                              {TagsAndPrefs::NormalDice, 5},
                              {TagsAndPrefs::GoldenChest, 1}})
    if (auto* item = AssetFinder::FindPlayerItemByName(name)) batch.Add(item->PlayerAsset, amount);
  refs().popupManager->ShowCollectItemPopup(std::move(batch), ItemManager::kTestSource);
}

bool StairJumpPanel::panelShown() const { return panel_->activeSelf(); }

// The label node is used without a null check, so it must still exist when this runs.
void StairJumpPanel::ShowTyped() { ui::setLabelText(*number_.get(), std::to_string(typedStair)); }

// The floor of 1 holds even with no maps. SetupLevel needs it, because std::clamp requires its
// lower bound not to exceed the upper one.
int StairJumpPanel::MaxStair() const { return std::max(1, refs().mapController->GetMapsCount()); }

void StairJumpPanel::SetupLevel(int typed) {
  engine::PrefsStore& prefs = *services().prefs;
  prefs.setInt(TagsAndPrefs::IntroPlayed, 1);
  // The buttons keep typedStair in range, but this method is public and can be given any number,
  // so it is clamped again.
  const int stair = std::clamp(typed, 1, MaxStair());
  // The stair's star total by the weights of its map design; without the
  // board's designs, the stored entry (or none) says it.
  int maxStars = 0, requireStars = 0;
  // The cast gives null when the controller is another implementation of the interface; the stored
  // record is used in that case.
  const auto* board = dynamic_cast<const MapController*>(refs().mapController);
  if (board && stair <= board->mapsAndStairs.GetMapsCount()) {
    // Stairs count from 1 and maps from 0, so stair 3 reads maps[2]. The clamp and the count check
    // keep the index in range.
    const auto totals =
        MapController::CountStars(board->mapsAndStairs.maps[static_cast<std::size_t>(stair - 1)]);
    maxStars = totals.maxStars;
    requireStars = totals.requireStars;
  } else {
    // The loop binds to a member of the returned record, which keeps the whole temporary alive
    // until the loop ends. There is no early exit, so of two entries with the same id the last one
    // counts; without a match both totals stay 0.
    for (const MapData& m : ReadMapRecord(prefs).MapData)
      if (m.mapId == stair) {
        maxStars = m.maxStars;
        requireStars = m.requireStars;
      }
  }
  // requireStars is used for this log line only; maxStars also goes into the progress below.
  HandyLogger::Reference().Log("Max stars is : " + std::to_string(maxStars) +
                               " requre Stars : " + std::to_string(requireStars));
  ProgressData& progress = *refs().progressManager;
  progress.playerProgress.CurrentStairIndex = stair - 1;
  progress.playerProgress.CurrentStairNumber = stair;
  progress.playerProgress.CurrentTowerIndex = (stair - 1) / 5;
  // The total is set before the save so that the saved progress can include it.
  progress.SetStairTotalStar(stair, maxStars);
  progress.SaveStairsProgress();
  // One reset record goes both to the stored preferences and to the level manager, so a running
  // game and the next start agree on the tutorial position.
  TutorialProgress reset;
  reset.is_complete = 0;
  reset.tutorial_level = static_cast<int>(TutorialPhase::Wakpad);
  reset.tutorial_step = 0;
  prefs.setString(TagsAndPrefs::TutorialProgressData, engine::toJsonText(reset));
  prefs.flush();
  LevelManager& lm = *refs().levelManager;
  lm.GetTutorialProgress() = reset;
  TutorialAndDialogManager& tutorial = *refs().tutorialAndDialogManager;
  tutorial.Step = 0;
  tutorial.PrepareTutorialStep();
  lm.isTutorialPhase = true;
  lm.tutorialPhase = TutorialPhase::Wakpad;
  // typedStair is kept, so the panel shows the same number when it is opened again.
  panel_->setActive(false);
}

}  // namespace kalvor
