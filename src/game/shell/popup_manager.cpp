#include "game/shell/popup_manager.h"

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
constexpr engine::Vec2 kTitlePlateSize{620, 130};
constexpr float kTitleY = 330;
constexpr float kQuestionY = 60;
constexpr float kQuestionWidth = 760;
constexpr engine::Vec2 kAnswerSize{360, 140};
constexpr float kAnswerY = -250;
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
constexpr std::string_view kUnfinishedQuestion = "با یک بلیت ادامه می‌دهی؟";
constexpr std::string_view kYes = "بله";
constexpr std::string_view kNo = "نه";
constexpr std::string_view kContinue = "ادامه";
constexpr std::string_view kGiveUp = "تسلیم";

}  // namespace

PopupManager::PopupManager(ShellContext context, BackKeys& backKeys)
    : Screen(context), backKeys_(backKeys) {
  layer_ = &addLayer("LoadingAndPopups", engine::Space::Canvas, LayerOrder::LoadingAndPopups);
  engine::Node& bg = ui::screenFill(layer_->root(), "TransparentBlackBackground", ui::kDim, true);
  bg.setAlpha(0);
  bg.setActive(false);
  background_ = &bg;

  BuildQuestion(
      exitGame_, "ExitGamePopup", kExitGameTitle, kExitGameQuestion, kYes, kNo,
      [] {
        if (LevelManager* lm = refs().levelManager) lm->QuitGame();
      },
      [this] { HideExitGamePopup(); });
  BuildQuestion(
      exitStairs_, "ExitStairsPopup", kExitStairsTitle, kExitStairsQuestion, kYes, kNo,
      [this] {
        HideExitStairsPopup();
        if (LevelManager* lm = refs().levelManager) lm->LoadMainMenu();
      },
      [this] { HideExitStairsPopup(); });
  BuildQuestion(
      exitMap_, "ExitMapPopup", kExitMapTitle, kExitMapQuestion, kYes, kNo,
      [this] {
        HideExitMapPopup(false);
        if (LevelManager* lm = refs().levelManager) lm->LoadLevelSelection();
      },
      [this] { HideExitMapPopup(true); });
  BuildQuestion(
      exitMiniGame_, "ExitMiniGamePopup", kExitMiniGameTitle, kExitMiniGameQuestion, kYes, kNo,
      [this] {
        HideExitMiniGamePopup();
        if (LevelManager* lm = refs().levelManager) lm->LoadMapScene();
      },
      [this] { HideExitMiniGamePopup(); });
  BuildQuestion(
      unfinished_, "UnfinishedLevelPopup", kUnfinishedTitle, kUnfinishedQuestion, kContinue,
      kGiveUp,
      [this] {
        HideUnfinishedLevelPopup();
        if (LevelManager* lm = refs().levelManager) lm->ContinueGame();
      },
      [this] {
        HideUnfinishedLevelPopup();
        if (LevelManager* lm = refs().levelManager) lm->GiveUp();
      });
}

void PopupManager::SetRaised(bool raised) {
  layer_->setSortingOrder(
      sortingOrder(raised ? LayerOrder::LoadingAndPopupsRaised : LayerOrder::LoadingAndPopups));
}

// ---- the dark background

bool PopupManager::IsAnyPopupActive() const {
  const engine::Node* bg = background_.get();
  return bg && bg->activeSelf();
}

void PopupManager::ShowTransparentBackground(double waitTime) {
  backgroundIn_.stop();
  backgroundIn_ = start(BackgroundIn(waitTime));
}

engine::Routine PopupManager::BackgroundIn(double waitTime) {
  engine::Node* bg = background_.get();
  if (!bg) co_return;
  backgroundFade_.kill();
  bg->setActive(true);
  // Above every panel built so far: the open popup is raised above it below.
  bg->setAsFirstSibling();
  if (waitTime > 0) co_await engine::Wait{waitTime};
  backgroundFade_ = own(tweens().fade(*bg, kBackgroundAlpha, kBackgroundFadeInSeconds));
  if (UI_HUD* hud = refs().HUD_Manager) hud->HideIndicatorsForPopup();
}

void PopupManager::HideTransparentBackground() {
  backgroundIn_.stop();
  enterPuzzleAfter_.stop();
  engine::Node* bg = background_.get();
  if (!bg || !bg->activeSelf()) return;
  backgroundFade_.kill();
  backgroundFade_ = own(tweens().fade(*bg, 0, kBackgroundFadeOutSeconds).onComplete([this] {
    if (engine::Node* b = background_.get()) b->setActive(false);
    UI_HUD* hud = refs().HUD_Manager;
    LevelManager* lm = refs().levelManager;
    if (!hud || !lm) return;
    if (lm->loadingState() == LoadingState::MainMenuLoaded) {
      hud->ShowTopIndicators();
    } else if (lm->loadingState() == LoadingState::MapLoaded) {
      hud->ShowBottomIndicators();
      hud->ShowTopIndicators();
    }
  }));
}

// ---- panels

PopupManager::Panel& PopupManager::AddPanel(std::string name, engine::Vec2 size) {
  panels_.push_back(std::make_unique<Panel>());
  Panel& panel = *panels_.back();
  engine::Node& root = ui::picture(layer_->root(), std::move(name), "PopupFrame", size,
                                   {ui::kCanvasCentreX, ui::kCanvasCentreY});
  root.setActive(false);
  panel.root = &root;
  return panel;
}

void PopupManager::ShowPanel(Panel& panel) {
  engine::Node* root = panel.root.get();
  if (!root) return;
  root->setAsLastSibling();
  ScaleUp(tweens(), *root);
  panel.back = backKeys_.push([&panel] {
    if (panel.onBack) panel.onBack();
  });
}

void PopupManager::HidePanel(Panel& panel) {
  panel.back.reset();
  engine::Node* root = panel.root.get();
  if (!root || !root->activeSelf()) return;
  ScaleDownAndDisable(tweens(), *root);
}

bool PopupManager::IsOpen(const Panel& panel) const {
  const engine::Node* root = panel.root.get();
  return root && root->activeSelf() && panel.back.active();
}

void PopupManager::BuildQuestion(Panel& panel, std::string name, std::string_view title,
                                 std::string_view question, std::string_view confirmText,
                                 std::string_view cancelText, std::function<void()> onConfirm,
                                 std::function<void()> onCancel) {
  engine::Node& root = ui::picture(layer_->root(), name, "PopupFrame", kQuestionSize,
                                   {ui::kCanvasCentreX, ui::kCanvasCentreY});
  root.setActive(false);
  panel.root = &root;
  panel.onBack = onCancel;
  engine::Node& plate =
      ui::picture(root, "TitlePlate", "PopupTitlePlate", kTitlePlateSize, {0, kTitleY});
  ui::label(plate, "Title", title, {0, 6}, {.fontSize = 60, .color = ui::kIvory, .bold = true});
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
void missing(std::string_view popup) {
  HandyLogger::Reference().Log("No " + std::string(popup) + " popup is registered", "red");
}
}  // namespace

void PopupManager::ShowCollectItemPopup(RewardBatch items, std::string_view source) {
  if (!itemCollect_) return missing("item collection");
  ShowTransparentBackground(0);  // hides the indicators for the popup at once
  itemCollect_->ShowRewardsToPlayer(std::move(items), std::string(source));
}

void PopupManager::HideCollectItemPopup() { start(BackgroundOffAfter(0.5)); }

engine::Routine PopupManager::BackgroundOffAfter(double seconds) {
  co_await engine::Wait{seconds};
  HideTransparentBackground();
}

void PopupManager::ShowEnterPuzzlePopup(LoadedPoint point) {
  if (!enterPuzzle_) return missing("enter puzzle");
  enterPuzzleAfter_.stop();
  enterPuzzleAfter_ = start(EnterPuzzleAfter(point));
}

engine::Routine PopupManager::EnterPuzzleAfter(LoadedPoint point) {
  ShowTransparentBackground(0.25);
  co_await engine::Wait{0.5};
  if (enterPuzzle_) enterPuzzle_->ShowEnterPuzzleMenu(point);
}

void PopupManager::HideEnterPuzzlePopup() {
  HideTransparentBackground();
  if (UI_HUD* hud = refs().HUD_Manager) hud->ShowBottomIndicators();
}

void PopupManager::ShowVictoryPopup(const MiniGameResult& result) {
  if (!victory_) return missing("victory");
  ShowTransparentBackground(0);
  victory_->ShowResult(result);
}

void PopupManager::ShowVictoryPopup(int claimedStarNumber, int claimedStarBefore,
                                    int totalLevelStar) {
  ShowVictoryPopup(
      refs().levelManager->LoadedResult(claimedStarNumber, claimedStarBefore, totalLevelStar));
}

void PopupManager::HideVictoryPopup() { HideTransparentBackground(); }

// ---- the popups of the game flow

void PopupManager::ShowExitMiniGamePopup() {
  ShowTransparentBackground(0);
  ShowPanel(exitMiniGame_);
}
void PopupManager::HideExitMiniGamePopup() {
  HideTransparentBackground();
  HidePanel(exitMiniGame_);
}

void PopupManager::ShowExitMapPopup() {
  ShowTransparentBackground(0);
  ShowPanel(exitMap_);
}
void PopupManager::HideExitMapPopup(bool cancelled) {
  HideTransparentBackground();
  HidePanel(exitMap_);
  if (cancelled)
    if (UI_HUD* hud = refs().HUD_Manager) hud->ShowBottomIndicators();
}

void PopupManager::ShowExitStairsPopup() {
  ShowTransparentBackground(0);
  ShowPanel(exitStairs_);
}
void PopupManager::HideExitStairsPopup() {
  HideTransparentBackground();
  HidePanel(exitStairs_);
}

void PopupManager::ShowExitGamePopup() {
  ShowTransparentBackground(0);
  ShowPanel(exitGame_);
}
void PopupManager::HideExitGamePopup() {
  HideTransparentBackground();
  HidePanel(exitGame_);
}

void PopupManager::ShowUnfinishedLevelPopup() {
  const auto* ticket = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Ticket);
  if (!ticket || ticket->Quantity < 1) {
    if (LevelManager* lm = refs().levelManager) lm->GiveUp();
    return;
  }
  ShowTransparentBackground(0);
  ShowPanel(unfinished_);
}
void PopupManager::HideUnfinishedLevelPopup() {
  HideTransparentBackground();
  HidePanel(unfinished_);
}

}  // namespace kalvor
