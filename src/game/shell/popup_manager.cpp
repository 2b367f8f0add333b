/*
 * Keeps the stack of open popups, dims the game behind them and pops their panels in and out. Push
 * adds a numbered place to a shared list, and the first place starts the background. Dropping a
 * Slot removes its place, and the removal that empties the list fades the background out and
 * brings the HUD indicators back. Single panels, panel groups and popups drawn by other subsystems
 * share this one list, so whichever closes last clears the background. Where the background should
 * stay on between two popups, the new place must be pushed before the old one is dropped.
 */
#include "game/shell/popup_manager.h"

#include <algorithm>
#include <utility>

#include "engine/loop/tweener.h"
#include "game/core/handy_logger.h"
#include "game/core/level_manager.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"
#include "game/shell/ui_animations.h"
#include "game/shell/ui_hud.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {

// Layout, canvas units.
constexpr engine::Vec2 kQuestionSize{900, 760};
// With its centre at 330 and a half height of 65, the plate reaches 395, which is 15 units above
// the 380 top edge of the frame.
constexpr engine::Vec2 kTitlePlateSize{620, 130};
constexpr float kTitleY = 330;
constexpr float kQuestionY = 60;
constexpr float kQuestionWidth = 760;
constexpr engine::Vec2 kAnswerSize{360, 140};
constexpr float kAnswerY = -250;
// Each answer is 360 wide, so it covers 20 to 380 on its side: a gap of 40 between the two, and 70
// left to the frame's edge at 450.
constexpr float kAnswerX = 200;  // either side of the centre; confirm on the right

constexpr std::string_view kExitGameTitle = "خروج";
constexpr std::string_view kExitGameQuestion =
    "می‌خواهی از بازی بیرون بروی؟";
constexpr std::string_view kExitStairsTitle = "منوی اصلی";
constexpr std::string_view kExitStairsQuestion =
    "از پله‌های کاخ به منوی اصلی برمی‌گردی؟";
constexpr std::string_view kExitMapTitle = "پله‌های کاخ";
constexpr std::string_view kExitMapQuestion =
    "نقشه را رها می‌کنی و به پله‌های کاخ برمی‌گردی؟";
constexpr std::string_view kExitMiniGameTitle = "ترک معما";
constexpr std::string_view kExitMiniGameQuestion =
    "اگر الان بروی، این معما نیمه‌کاره می‌ماند. به نقشه "
    "برمی‌گردی؟";
constexpr std::string_view kUnfinishedTitle = "وقت تمام شد";
constexpr std::string_view kUnfinishedQuestion = "با یک بلیط ادامه می‌دهی؟";
constexpr std::string_view kYes = "بله";
constexpr std::string_view kNo = "نه";
constexpr std::string_view kContinue = "ادامه";
constexpr std::string_view kGiveUp = "تسلیم";

// The popups also run over a registry of their own without a HUD (the
// account popups' teardown test builds them alone).
UI_HUD* hudOrNull() { return refs().HUD_Manager; }

}  // namespace

// The manager owns the list and the slots hold it weakly, so a slot may outlive the manager. Ids
// start at 1 because 0 marks an empty slot, and they only count up, so a stale slot cannot remove
// a later popup's place.
struct PopupManager::Slot::Stack {
  PopupManager* manager = nullptr;  // null while the manager goes
  std::vector<std::uint64_t> ids;
  std::uint64_t next = 1;
};

PopupManager::PopupManager(ShellContext context, BackKeys& backKeys)
    : Screen(context), backKeys_(backKeys), stack_(std::make_shared<Slot::Stack>()) {
  stack_->manager = this;
  layer_ = &addLayer("LoadingAndPopups", engine::Space::Canvas, LayerOrder::LoadingAndPopups);
  engine::Node& bg = ui::screenFill(layer_->root(), "TransparentBlackBackground", ui::kDim, true);
  bg.setAlpha(0);
  bg.setActive(false);
  background_ = &bg;

  BuildQuestion(
      exitGame_, "ExitGamePopup", kExitGameTitle, kExitGameQuestion, kYes, kNo,
      [] { refs().levelManager->QuitGame(); }, [this] { HideExitGamePopup(); });
  BuildQuestion(
      exitStairs_, "ExitStairsPopup", kExitStairsTitle, kExitStairsQuestion, kYes, kNo,
      [this] {
        HideExitStairsPopup();
        refs().levelManager->LoadMainMenu();
      },
      [this] { HideExitStairsPopup(); });
  BuildQuestion(
      exitMap_, "ExitMapPopup", kExitMapTitle, kExitMapQuestion, kYes, kNo,
      [this] {
        // False keeps this hide from bringing the bottom indicators back, since the player is
        // leaving the map.
        HideExitMapPopup(false);
        refs().levelManager->LoadLevelSelection();
      },
      [this] { HideExitMapPopup(true); });
  BuildQuestion(
      exitMiniGame_, "ExitMiniGamePopup", kExitMiniGameTitle, kExitMiniGameQuestion, kYes, kNo,
      [this] {
        HideExitMiniGamePopup();
        refs().levelManager->LeaveMiniGame();
      },
      [this] { HideExitMiniGamePopup(); });
  // The cancel action is also the back key's, so pressing back on this question gives the level
  // up, just as the button does.
  BuildQuestion(
      unfinished_, "UnfinishedLevelPopup", kUnfinishedTitle, kUnfinishedQuestion, kContinue,
      kGiveUp,
      [this] {
        HideUnfinishedLevelPopup();
        refs().levelManager->ContinueGame();
      },
      [this] {
        HideUnfinishedLevelPopup();
        refs().levelManager->GiveUp();
      });
}

void PopupManager::SetRaised(bool raised) {
  layer_->setSortingOrder(
      sortingOrder(raised ? LayerOrder::LoadingAndPopupsRaised : LayerOrder::LoadingAndPopups));
}

// ---- the popup stack

PopupManager::Slot::Slot(Slot&& other) noexcept
    : stack_(std::move(other.stack_)), id_(std::exchange(other.id_, 0)) {}

PopupManager::Slot& PopupManager::Slot::operator=(Slot&& other) noexcept {
  if (this != &other) {
    // The new place first: handing one place to the next never lets the
    // background go between them.
    Slot old(std::move(*this));
    // By now this slot is empty and the old place sits in a local, which drops it at the end of
    // the block. With places 7 and 8 on the list, 8 is held here before 7 goes, so the list does
    // not run empty.
    stack_ = std::move(other.stack_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

// Clears the slot's own fields before touching the list, so a second reset does nothing. An id
// that is no longer listed, as after HideTransparentBackground, also ends here without a second
// fade-out.
void PopupManager::Slot::reset() {
  std::shared_ptr<Stack> stack = stack_.lock();
  stack_.reset();
  const std::uint64_t id = std::exchange(id_, 0);
  if (!stack || id == 0) return;
  if (std::erase(stack->ids, id) == 0) return;
  if (stack->ids.empty() && stack->manager) stack->manager->BackgroundOff();
}

bool PopupManager::Slot::active() const {
  std::shared_ptr<Stack> stack = stack_.lock();
  return stack && id_ != 0 && std::ranges::find(stack->ids, id_) != stack->ids.end();
}

// Slots among the members are destroyed after this body, some while the list still exists. With
// the manager cleared they only remove their ids and do not call BackgroundOff on an object that
// is going away.
PopupManager::~PopupManager() { stack_->manager = nullptr; }

PopupManager::Slot PopupManager::Push(double waitTime) {
  Slot slot;
  slot.stack_ = stack_;
  slot.id_ = stack_->next++;
  stack_->ids.push_back(slot.id_);
  // The id is already in the list, so a size of 1 means this is the first place. For a place over
  // another, waitTime has no effect.
  if (stack_->ids.size() == 1) BackgroundOn(waitTime);
  return slot;
}

// Counts places, not visible panels: a bare background counts, and so does a collection popup
// during the half second after it closes.
std::size_t PopupManager::depth() const { return stack_->ids.size(); }

bool PopupManager::IsAnyPopupActive() const { return background_->activeSelf(); }

void PopupManager::ShowTransparentBackground(double waitTime) { bare_.push_back(Push(waitTime)); }

void PopupManager::HideTransparentBackground() {
  // The list is emptied first, so the slots cleared next find nothing to remove and the fade-out
  // starts once, from the call below. Slots held by other popups turn inactive, and a panel pushed
  // again takes a new place.
  stack_->ids.clear();
  bare_.clear();
  BackgroundOff();
}

// ---- the dark background

void PopupManager::BackgroundOn(double waitTime) {
  backgroundIn_.stop();
  backgroundIn_ = start(BackgroundIn(waitTime));
}

engine::Routine PopupManager::BackgroundIn(double waitTime) {
  engine::Node& bg = *background_.get();
  // A fade-out still running would otherwise finish by switching the background off under the new
  // popup.
  backgroundFade_.kill();
  bg.setActive(true);
  // Behind every panel: the open ones are raised above it.
  bg.setAsFirstSibling();
  // The background node is already active during the wait, so IsAnyPopupActive holds from before
  // the dimming can be seen.
  if (waitTime > 0) co_await engine::Wait{waitTime};
  backgroundFade_ = own(tweens().fade(bg, kBackgroundAlpha, kBackgroundFadeInSeconds));
  if (UI_HUD* hud = hudOrNull()) hud->HideIndicatorsForPopup();
}

// Also calls off an enter-puzzle popup still in its wait, so it cannot open once the stack is
// empty. The indicators come back only when the fade ends, and only while the main menu or the map
// is loaded; in other states the HUD is left as it is.
void PopupManager::BackgroundOff() {
  backgroundIn_.stop();
  enterPuzzleAfter_.stop();
  engine::Node& bg = *background_.get();
  if (!bg.activeSelf()) return;
  backgroundFade_.kill();
  backgroundFade_ = own(tweens().fade(bg, 0, kBackgroundFadeOutSeconds).onComplete([this] {
    background_->setActive(false);
    UI_HUD* hud = hudOrNull();
    LevelManager* lm = refs().levelManager;
    if (!hud || !lm) return;
    if (lm->loadingState() == LoadingState::MainMenuLoaded) {
      hud->ShowTopIndicators();
      // The menu's event badges too, as the menu shows them when it loads:
      // a popup hid them, and only the shop and the board brought them back.
      hud->ShowAllEvents();
    } else if (lm->loadingState() == LoadingState::MapLoaded) {
      hud->ShowBottomIndicators();
      hud->ShowTopIndicators();
    }
  }));
}

// ---- panels

PopupManager::Panel& PopupManager::AddPanel(std::string name, engine::Vec2 size) {
  // Each panel has its own allocation, so the returned reference stays valid when the vector
  // grows.
  panels_.push_back(std::make_unique<Panel>());
  Panel& panel = *panels_.back();
  engine::Node& root = ui::picture(layer_->root(), std::move(name), "PopupFrame", size,
                                   {ui::kCanvasCentreX, ui::kCanvasCentreY});
  root.setActive(false);
  panel.root = &root;
  return panel;
}

void PopupManager::Push(Panel& panel, double waitTime) {
  // A panel that still holds its place keeps it, so pushing it twice does not count it twice; it
  // is only raised again.
  if (!panel.slot.active()) panel.slot = Push(waitTime);
  RaisePanel(panel);
}

void PopupManager::Pop(Panel& panel) {
  DropPanel(panel);
  panel.slot.reset();
}

void PopupManager::RaisePanel(Panel& panel) {
  engine::Node* root = panel.root.get();
  if (!root) return;
  root->setAsLastSibling();
  ScaleUp(tweens(), *root);
  // The callback holds the panel by reference, so the panel must stay at its address while the
  // registration lives. Assigning here replaces the registration of an earlier raise.
  panel.back = backKeys_.push([&panel] {
    if (panel.onBack) panel.onBack();
  });
}

void PopupManager::DropPanel(Panel& panel) {
  // The back key is released first, even when the node is gone or already hidden, so a closing
  // panel no longer answers it.
  panel.back.reset();
  engine::Node* root = panel.root.get();
  if (!root || !root->activeSelf()) return;
  ScaleDownAndDisable(tweens(), *root);
}

void PopupManager::ShowMessagePanel(Panel& panel) {
  SetRaised(true);
  Push(panel);
  refs().HUD_Manager->HideTopIndicators();
}

void PopupManager::HideMessagePanel(Panel& panel) {
  Pop(panel);
  SetRaised(false);
}

bool PopupManager::IsOpen(const Panel& panel) const {
  const engine::Node* root = panel.root.get();
  // The node alone is not enough: DropPanel releases the back key at once, while the panel may
  // still be active as it scales down.
  return root && root->activeSelf() && panel.back.active();
}

// ---- popups of several panels

PopupManager::PanelGroup::~PanelGroup() { slot_.reset(); }

void PopupManager::PanelGroup::Add(Panel& panel) { panels_.push_back(&panel); }

void PopupManager::PanelGroup::Show(Panel& panel) {
  // The place is taken before the old panel drops and is kept from one panel to the next, so the
  // background does not flicker. Showing the panel already on view only raises it.
  if (!slot_.active()) slot_ = popups_.Push();
  if (shown_ && shown_ != &panel) popups_.DropPanel(*shown_);
  shown_ = &panel;
  popups_.RaisePanel(panel);
}

void PopupManager::PanelGroup::HideShown() {
  if (shown_) popups_.DropPanel(*shown_);
  shown_ = nullptr;
}

void PopupManager::PanelGroup::Close() {
  HideShown();
  slot_.reset();
}

// Unlike Close, this destroys the panel nodes, with no pop-out. Clearing onBack also lets go of
// whatever the callback captured from the popup's owner.
void PopupManager::PanelGroup::Release() {
  shown_ = nullptr;
  // The manager may have gone first, with the panels it held.
  if (!layer_) {
    // The panel pointers may dangle here, so they are forgotten without being followed. The slot
    // can still be reset, as it reaches the list through a weak pointer.
    slot_.reset();
    panels_.clear();
    return;
  }
  for (Panel* p : panels_) {
    p->back.reset();
    p->onBack = nullptr;
    if (engine::Node* n = p->root.get()) n->destroy();
  }
  panels_.clear();
  slot_.reset();
}

void PopupManager::BuildQuestion(Panel& panel, std::string name, std::string_view title,
                                 std::string_view question, std::string_view confirmText,
                                 std::string_view cancelText, std::function<void()> onConfirm,
                                 std::function<void()> onCancel) {
  engine::Node& root = ui::picture(layer_->root(), name, "PopupFrame", kQuestionSize,
                                   {ui::kCanvasCentreX, ui::kCanvasCentreY});
  root.setActive(false);
  panel.root = &root;
  // The back key gets a copy of the cancel action, so both ways out of the question do the same
  // thing.
  panel.onBack = onCancel;
  engine::Node& plate =
      ui::picture(root, "TitlePlate", "PopupTitlePlate", kTitlePlateSize, {0, kTitleY});
  ui::ribbonTitle(plate, "Title", title, {0, 6},
                  {.fontSize = 60, .color = ui::kIvory, .bold = true});
  ui::label(root, "Question", question, {0, kQuestionY},
            {.fontSize = 54, .color = ui::kInk, .boxWidth = kQuestionWidth});
  engine::Node& confirm =
      ui::button(root, name + "Confirm", "ButtonConfirm", kAnswerSize, {kAnswerX, kAnswerY},
                 confirmText, {.fontSize = 58, .color = ui::kWhite, .bold = true});
  onTap(confirm, [onConfirm](const engine::PointerEventData&) { onConfirm(); });
  engine::Node& cancel =
      ui::button(root, name + "Cancel", "ButtonCancel", kAnswerSize, {-kAnswerX, kAnswerY},
                 cancelText, {.fontSize = 58, .color = ui::kWhite, .bold = true});
  onTap(cancel, [onCancel](const engine::PointerEventData&) { onCancel(); });
}

// ---- the popups of other subsystems

namespace {
// Callers check for their view before pushing, so an unregistered popup leaves the stack and the
// background untouched.
void missing(std::string_view popup) {
  HandyLogger::Reference().Log("No " + std::string(popup) + " popup is registered", "red");
}
}  // namespace

void PopupManager::ShowCollectItemPopup(RewardBatch items, std::string_view source) {
  if (!itemCollect_) return missing("item collection");
  // Read before the push below. Only a first place starts the background routine that hides the
  // indicators, so over another popup they have to be hidden here.
  const bool over = depth() > 0;
  // A batch that follows another keeps the background; the victory popup
  // hands its place to the chests it pays.
  collect_ = Push(0);
  victorySlot_.reset();
  // Every indicator hides for the collection, over another popup too.
  if (over)
    if (UI_HUD* hud = hudOrNull()) hud->HideIndicatorsForPopup();
  itemCollect_->ShowRewardsToPlayer(std::move(items), std::string(source));
}

// The place moves into the routine, leaving collect_ empty. A batch that opens within the half
// second pushes a place of its own, so the end of this wait does not take its background away.
void PopupManager::HideCollectItemPopup() { start(BackgroundOffAfter(std::move(collect_), 0.5)); }

engine::Routine PopupManager::BackgroundOffAfter(Slot slot, double seconds) {
  co_await engine::Wait{seconds};
  slot.reset();
}

void PopupManager::ShowEnterPuzzlePopup(LoadedPoint point) {
  if (!enterPuzzle_) return missing("enter puzzle");
  // A second call restarts the wait, so only the latest point's popup opens.
  enterPuzzleAfter_.stop();
  enterPuzzleSlot_ = Push(0.25);
  enterPuzzleAfter_ = start(EnterPuzzleAfter(point));
}

engine::Routine PopupManager::EnterPuzzleAfter(LoadedPoint point) {
  co_await engine::Wait{0.5};
  // Checked again because the view can be unregistered during the wait.
  if (enterPuzzle_) enterPuzzle_->ShowEnterPuzzleMenu(point);
}

void PopupManager::HideEnterPuzzlePopup() {
  // Stopped by hand because dropping the place reaches BackgroundOff only when the stack runs
  // empty; with another popup open, the waiting one would still appear.
  enterPuzzleAfter_.stop();
  enterPuzzleSlot_.reset();
  if (UI_HUD* hud = hudOrNull()) hud->ShowBottomIndicators();
}

void PopupManager::ShowVictoryPopup(const MiniGameResult& result) {
  if (!victory_) return missing("victory");
  victorySlot_ = Push(0);
  victory_->ShowResult(result);
}

void PopupManager::ShowVictoryPopup(int claimedStarNumber, int claimedStarBefore,
                                    int totalLevelStar) {
  ShowVictoryPopup(
      refs().levelManager->LoadedResult(claimedStarNumber, claimedStarBefore, totalLevelStar));
}

// Does nothing when the collection popup has already taken over the victory popup's place.
void PopupManager::HideVictoryPopup() { victorySlot_.reset(); }

// ---- the popups of the game flow

void PopupManager::ShowExitMiniGamePopup() { Push(exitMiniGame_); }
void PopupManager::HideExitMiniGamePopup() { Pop(exitMiniGame_); }

void PopupManager::ShowExitMapPopup() { Push(exitMap_); }
void PopupManager::HideExitMapPopup(bool cancelled) {
  Pop(exitMap_);
  if (cancelled)
    if (UI_HUD* hud = hudOrNull()) hud->ShowBottomIndicators();
}

void PopupManager::ShowExitStairsPopup() { Push(exitStairs_); }
void PopupManager::HideExitStairsPopup() { Pop(exitStairs_); }

void PopupManager::ShowExitGamePopup() { Push(exitGame_); }
void PopupManager::HideExitGamePopup() { Pop(exitGame_); }

// With no ticket to spend the question is skipped, and no place is taken on the stack.
void PopupManager::ShowUnfinishedLevelPopup() {
  const auto* ticket = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Ticket);
  if (!ticket || ticket->Quantity < 1) {
    refs().levelManager->GiveUp();
    return;
  }
  Push(unfinished_);
}
void PopupManager::HideUnfinishedLevelPopup() { Pop(unfinished_); }

}  // namespace kalvor
