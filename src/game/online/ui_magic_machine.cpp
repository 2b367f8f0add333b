/*
 * Runs a timed production round beside a main menu button and a panel where its yield is claimed.
 * SetTimer takes the round's data and starts two separate routines, one for the countdown text and
 * one for the picture's stages. When the countdown ends or the machine is clicked, the content is
 * requested through ServiceManager, and ShowAvailableContent fills and opens the panel from the
 * data it is given. A claim closes the panel and books a reminder. During the machine's tutorial
 * phase the amounts are made locally and no request is sent. _availableData carries the round
 * between these steps.
 */
#include "game/online/ui_magic_machine.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "engine/clock.h"
#include "engine/device_bridge.h"
#include "engine/local_notifications.h"
#include "engine/persian_digits.h"
#include "game/core/handy_logger.h"
#include "game/core/level_manager.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/online/account_panels.h"
#include "game/online/countdown_text.h"
#include "game/online/service_manager.h"
#include "game/records/asset_finder.h"
#include "game/records/player_inventory.h"
#include "game/rewards/pending_batches.h"
#include "game/rewards/reward_batch.h"
#include "game/rewards/reward_item.h"
#include "game/shell/loading_and_error_popups.h"
#include "game/shell/popup_manager.h"
#include "game/shell/ui_animations.h"
#include "game/shell/ui_hud.h"
#include "game/shell/widgets.h"
#include "game/tutorial/tutorial_hooks.h"

namespace kalvor {

namespace {

using engine::Vec2;

// Beside the machine button of the main menu (its centre is the origin).
constexpr Vec2 kTimerOffset{0, -165};
constexpr Vec2 kTimerPlateSize{250, 80};
constexpr Vec2 kProductionOffset{-190, 40};
constexpr Vec2 kProductionSize{150, 150};

// The panel. The tutorial's ring around the claim is round and some 350
// units wide at its pulse: the amounts above the claim and the invite below
// it stand clear of it.
constexpr float kPanelHeight = 1500;
constexpr Vec2 kMachineIconSize{220, 220};
constexpr float kItemsY = 190;
constexpr float kItemGap = 200;
constexpr Vec2 kItemPictureSize{150, 150};
constexpr float kItemCountY = -110;
constexpr float kClaimY = -175;
constexpr float kShareY = -450;
constexpr Vec2 kShareSize{560, 140};
constexpr float kSliderY = -615;
constexpr Vec2 kSliderSize{600, 40};
constexpr float kSliderLabelY = -560;
// The slider is full at this many friends recruited.
constexpr double kRecruiteeFull = 10;
constexpr double kItemScaleSeconds = 0.5;

constexpr std::string_view kTitle = "رادیوی جادویی";
constexpr std::string_view kMessage = "هر چه رادیو ساخته، آماده برداشت است.";
constexpr std::string_view kClaimText = "برداشت";
constexpr std::string_view kShareButtonText = "دعوت دوستان";
constexpr std::string_view kRecruiteePrefix = "دوستان دعوت‌شده: ";
constexpr std::string_view kPleaseWait = "Please wait";

constexpr std::array<std::string_view, 3> kStageSprites{
    "MachineProduction_1", "MachineProduction_2", "MachineProduction_3"};

// Answers false while the registry is not ready, so the level manager is not reached through
// refs() too early.
bool InMachineTutorial() {
  const LevelManager* lm = registryReady() ? refs().levelManager : nullptr;
  return lm && lm->isTutorialPhase && lm->tutorialPhase == TutorialPhase::MagicMachine;
}

}  // namespace

struct UI_MagicMachine::Impl {
  Impl(PopupManager& p, Settings s) : popups(p), group(p), settings(s) {}
  PopupManager& popups;
  PopupManager::PanelGroup group;
  Settings settings;
  PopupManager::Panel* panel = nullptr;
  engine::NodeRef timerPlate, timerLabel, production, items, claim, sliderFill, sliderLabel;
  struct Spawned {
    int assetId;
    engine::NodeRef node;
    std::string count;
  };
  // Kept in order of arrival: AddItemText derives each item's place in the row from its index
  // here.
  std::vector<Spawned> spawned;
  // Set by PopIn and cleared by HidePanel; the panel's tap handlers do nothing while it is false.
  bool open = false;
};

UI_MagicMachine::UI_MagicMachine(ShellContext context, engine::Node& machineAnchor,
                                 PopupManager& popups, Settings settings)
    : Screen(context), impl_(std::make_unique<Impl>(popups, settings)) {
  Impl& m = *impl_;
  // BuildShareText reads this public copy, so a later change to it reaches the shared text, while
  // the store pages still come from the settings.
  shareText = settings.shareText;

  // The countdown and the production picture live on the main menu.
  engine::Node& beside = addRoot(machineAnchor, "MagicMachine");
  engine::Node& plate =
      ui::picture(beside, "TimerPlate", "MachineTimerPlate", kTimerPlateSize, kTimerOffset);
  m.timerPlate = &plate;
  m.timerLabel =
      &ui::label(plate, "Timer", "", {0, 0}, {.fontSize = 44, .color = ui::kIvory, .bold = true});
  plate.setActive(false);
  m.production = &ui::picture(beside, "Production", std::string(kStageSprites[0]), kProductionSize,
                              kProductionOffset);
  m.production->setActive(false);

  auto& p = account::AddPanel(popups, "MagicMachinePanel", kPanelHeight,
                              {kTitle, "MagicMachine_1", kMachineIconSize, kMessage});
  m.panel = &p;
  m.group.Add(p);
  p.onBack = [this] { HidePanel(); };
  engine::Node& root = *p.root.get();
  m.items = &root.createChild("Items");
  m.items->setPosition({0, kItemsY});
  engine::Node& claim = account::AddButton(root, "MagicMachineClaim", kClaimText, {0, kClaimY});
  m.claim = &claim;
  // The claim closes the panel and greys the button, so a second tap on the same round fails both
  // tests.
  onTap(claim, [this](const engine::PointerEventData&) {
    if (impl_->open && claimEnabled_) OnClaimedButtonClicked();
  });
  onTap(ui::button(root, "MagicMachineShare", "ButtonCancel", kShareSize, {0, kShareY},
                   kShareButtonText, {.fontSize = 50, .color = ui::kWhite, .bold = true}),
        [this](const engine::PointerEventData&) {
          if (impl_->open) ShareText();
        });
  onTap(account::AddCloseButton(root, "MagicMachineClose", kPanelHeight),
        [this](const engine::PointerEventData&) {
          if (impl_->open) OnCloseButtonClicked();
        });
  engine::Node& track =
      ui::picture(root, "RecruiteeSlider", "SliderTrack", kSliderSize, {0, kSliderY});
  engine::Node& fill = ui::picture(track, "Fill", "SliderFill", kSliderSize);
  fill.setColor(ui::kGold);
  m.sliderFill = &fill;
  m.sliderLabel = &ui::label(root, "RecruiteeLabel", "", {0, kSliderLabelY},
                             {.fontSize = 42, .color = ui::kInk});
  SetRecruitee(0);
  // The claim stays grey and ignores taps until a round with an amount above zero arrives.
  SetClaimEnabled(false);
}

UI_MagicMachine::~UI_MagicMachine() { impl_->group.Release(); }

void UI_MagicMachine::SetTimer(const MagicMachineData::AvailableData& data) {
  _availableData = data;
  const auto& list = _availableData.data.asset_list;
  if (list.empty()) return;  // the production picture stays hidden
  impl_->production->setActive(true);
  // The first entry alone times the whole round. Both fields must be set before PictureRoutine
  // starts, because it reads them instead of taking parameters.
  _remainingTime = list.front().remain_time;
  _completeTime = MagicMachineData::SecondsBetween(list.front().start_time, list.front().end_time);
  StartCountdown(_remainingTime);
  picture_.stop();
  picture_ = start(PictureRoutine());
}

// Stops the running countdown before starting another, so two routines do not write to the same
// label. The plate is hidden from construction until the first call.
void UI_MagicMachine::StartCountdown(double seconds) {
  countdown_.stop();
  impl_->timerPlate->setActive(true);
  countdown_ = start(CountdownRoutine(seconds));
}

// Subtracts before it shows, so the label gives the time left at the end of the coming second: a
// start of 3 shows 2, 1 and 0, and completes after three waits. A start of 0 shows 0 for one
// second and then completes; a negative start skips the loop and leaves the label alone.
engine::Routine UI_MagicMachine::CountdownRoutine(double startValue) {
  double remaining = startValue;
  while (remaining >= 0) {
    remaining -= 1;
    ui::setLabelText(*impl_->timerLabel.get(),
                     ServerClockText(static_cast<std::int64_t>(std::max(0.0, remaining))));
    co_await engine::Wait{1};
    if (remaining <= 0) {
      ui::setLabelText(*impl_->timerLabel.get(), kCompleteText);
      // The flag limits the automatic opening to one per screen object, unless other code resets
      // the public field.
      if (!magicMachineContentShownAtLogin) ShowMagicMachineFullPopup();
      co_return;
    }
  }
}

// Splits the full production time into thirds and picks the stage from the time left. With 9
// seconds in all and 9 left, step is 3: the picture is transparent while 8, 7 and 6 remain, stage
// 0 shows at 5, 4 and 3, stage 1 at 2 and 1, and stage 2 once the timer reaches 0. A round with no
// time left goes straight to stage 2.
engine::Routine UI_MagicMachine::PictureRoutine() {
  const double step = _completeTime / 3;
  double timer = _remainingTime;
  SetStage(-1);
  while (timer > 0) {
    timer -= 1;
    co_await engine::Wait{1};
    if (timer >= step && timer < 2 * step)
      SetStage(0);
    else if (timer < step)
      SetStage(1);
  }
  SetStage(2);
}

// A negative stage makes the picture transparent but leaves its node active, so the layout and the
// stage can still be set. Other values index kStageSprites and must stay within 0 to 2.
void UI_MagicMachine::SetStage(int stage) {
  engine::Node& pic = *impl_->production.get();
  stage_ = stage;
  if (stage < 0) {
    pic.setColor({1, 1, 1, 0});
    return;
  }
  pic.setSprite(std::string(kStageSprites[static_cast<std::size_t>(stage)]), kProductionSize);
  pic.setColor(engine::Color::white());
}

// Leaves the plate and the picture as last drawn, and does not cancel a waiting fullPopup_.
void UI_MagicMachine::StopRoutines() {
  countdown_.stop();
  picture_.stop();
  _remainingTime = 0;
  _completeTime = 0;
}

void UI_MagicMachine::Reset() { StopRoutines(); }

void UI_MagicMachine::ShowMagicMachineFullPopup() {
  // Set before the wait begins, so a countdown that ends meanwhile does not ask for the popup
  // again.
  magicMachineContentShownAtLogin = true;
  // Restarting drops an earlier wait, so at most one request comes out of repeated calls. The wait
  // has its own handle because StopRoutines and StartCountdown would otherwise cancel it.
  fullPopup_.stop();
  fullPopup_ = start(OpenWhenFree());
}

engine::Routine UI_MagicMachine::OpenWhenFree() {
  // Not over another popup (the login's messages, a reward): after it; and
  // only on the main menu, where the machine is (not over a map the player
  // went on to meanwhile).
  co_await engine::Until{[] {
    // Without the registry there is nothing to look at, so the wait ends here instead of calling
    // refs().
    if (!registryReady()) return true;
    const LevelManager& lm = *refs().levelManager;
    const LoadingState state = lm.loadingState();
    const bool elsewhere = state == LoadingState::StairsLoaded ||
                           state == LoadingState::MapLoaded ||
                           state == LoadingState::MiniGameLoaded;
    // Running fades also hold the popup back, so it does not open in the middle of a screen
    // change.
    return !refs().popupManager->IsAnyPopupActive() && !elsewhere && lm.fadesRunning() == 0;
  }};
  if (ServiceManager* sm = ServiceManager::refrence) sm->GetMagicMachineContent(true, false);
}

void UI_MagicMachine::SetProductionImageForTutorial() {
  impl_->production->setActive(true);
  SetStage(2);
}

// The bar is clamped to the range from empty to full, but the label shows the value itself: 14
// fills the bar and still reads 14.
void UI_MagicMachine::SetRecruitee(double value) {
  recruitee_ = value;
  const float part = static_cast<float>(std::clamp(value / kRecruiteeFull, 0.0, 1.0));
  engine::Node& fill = *impl_->sliderFill.get();
  fill.setScale({part, 1});
  // Scaling shrinks the fill around its centre, so it is moved left by half of the lost width to
  // keep its left edge in place. For a value of 4, part is 0.4: the fill is 240 wide and sits at
  // -180, covering -300 to -60 of the 600 wide track.
  fill.setPosition({-kSliderSize.x * (1 - part) / 2, 0});
  ui::setLabelText(
      *impl_->sliderLabel.get(),
      std::string(kRecruiteePrefix) + engine::persianNumber(static_cast<std::int64_t>(value)));
}

void UI_MagicMachine::OnMachineClicked() {
  // The slider shows the player's quantity of this item; if the item is not found, the earlier
  // value stays.
  if (const auto* item = AssetFinder::FindPlayerItemByID(AssetIds::Hat))
    SetRecruitee(item->Quantity);
  // HidePanel undoes this when the open panel closes.
  refs().HUD_Manager->HideIndicatorsForPopup();
  if (InMachineTutorial()) {
    // The tutorial's own round: made here, nothing asked of the server.
    impl_->production->setActive(true);
    // Loads the first stage's sprite and then makes it transparent. stage_ goes back to -1 by hand
    // so that productionStage() reports no picture.
    SetStage(0);
    impl_->production->setColor({1, 1, 1, 0});
    stage_ = -1;
    _availableData = {};
    struct Local {
      std::string_view name;
      int cnt;
    };
    for (const Local l : {Local{TagsAndPrefs::Coin, 500}, Local{TagsAndPrefs::NormalDice, 100},
                          Local{TagsAndPrefs::GoldenPin, 3}}) {
      const auto* item = AssetFinder::FindPlayerItemByName(l.name);
      // An item the player has no entry for is left out of the round, so the row can hold fewer
      // than three items.
      if (!item) continue;
      _availableData.data.asset_list.push_back({item->PlayerAsset.id, l.cnt, 0, {}, {}});
    }
    ClearItemTexts();
    bool any = false;
    for (const auto& a : _availableData.data.asset_list) {
      AddItemText(a);
      any = any || a.cnt > 0;
    }
    SetClaimEnabled(any);
    PopIn();
    TellTutorial(tutorial::MachineTouched{});
    return;
  }
  // Stops the old countdown so that it cannot finish, and open the popup by itself, while the
  // request is under way.
  StopRoutines();
  refs().loadingAndErrorPopups->ShowLoadingMessage(kPleaseWait);
  if (ServiceManager* sm = ServiceManager::refrence) sm->GetMagicMachineContent(true, false);
}

// Rebuilds the panel from the given round. The loading message is closed last, once the panel is
// up; the request made by OpenWhenFree raises no such message, but passes through the same call.
void UI_MagicMachine::ShowAvailableContent(const MagicMachineData::AvailableData& data) {
  _availableData = data;
  // StartCountdown would stop the old routine too, but an empty list does not get there.
  countdown_.stop();
  const auto& list = _availableData.data.asset_list;
  if (list.empty()) {
    OnClaimedButtonClicked();
  } else {
    StartCountdown(list.front().remain_time);
  }
  ClearItemTexts();
  bool any = false;
  for (const auto& a : _availableData.data.asset_list) {
    AddItemText(a);
    any = any || a.cnt > 0;
  }
  if (any) SetClaimEnabled(true);
  PopIn();
  refs().loadingAndErrorPopups->CloseLoadingScreen();
}

void UI_MagicMachine::PopIn() {
  Impl& m = *impl_;
  m.open = true;
  m.group.Show(*m.panel);
}

// Adds one item and lays out the whole row again, since each new item shifts the centre. The item
// grows from nothing to full size.
void UI_MagicMachine::AddItemText(const MagicMachineData::MagicMachineAsset& asset) {
  Impl& m = *impl_;
  engine::Node& text = m.items->createChild("Item_" + std::to_string(asset.asset_id));
  // A missing catalogue entry leaves the picture out.
  if (const auto* a = AssetFinder::FindAssetByID(asset.asset_id)) {
    const std::string sprite = RewardItem::SpriteOf(a->name.value_or(""));
    if (!sprite.empty()) ui::picture(text, "Picture", sprite, kItemPictureSize);
  }
  const std::string count = engine::persianNumber(asset.cnt);
  ui::label(text, "Count", count, {0, kItemCountY},
            {.fontSize = 52, .color = ui::kInk, .bold = true});
  text.setScale(0);
  own(tweens().scale(text, 1, kItemScaleSeconds));
  m.spawned.push_back({asset.asset_id, &text, count});
  // Centred as a row; the first item on the right (the panel reads from the right).
  const float n = static_cast<float>(m.spawned.size());
  for (std::size_t i = 0; i < m.spawned.size(); ++i) {
    // With three items the x positions are 200, 0 and -200; with two they are 100 and -100.
    if (engine::Node* node = m.spawned[i].node.get())
      node->setPosition({((n - 1) / 2 - static_cast<float>(i)) * kItemGap, 0});
  }
}

// Nodes are held by reference and may already be gone, hence the test before destroying. The list
// is emptied as well, or the next row would be centred for items no longer there.
void UI_MagicMachine::ClearItemTexts() {
  for (auto& s : impl_->spawned)
    if (engine::Node* n = s.node.get()) n->destroy();
  impl_->spawned.clear();
}

void UI_MagicMachine::SetClaimEnabled(bool on) {
  claimEnabled_ = on;
  if (engine::Node* c = impl_->claim.get())
    c->setColor(on ? engine::Color::white() : engine::Color{0.55f, 0.55f, 0.55f, 1});
}

void UI_MagicMachine::OnClaimedButtonClicked() {
  // Read once at the start, so the branch taken here and the notice at the end agree even if the
  // phase changes in between.
  const bool tutorialRound = InMachineTutorial();
  if (tutorialRound) {
    RewardBatch batch;
    for (const auto& a : _availableData.data.asset_list) {
      // Entries without an amount, or whose item the player's records lack, do not enter the
      // batch.
      if (a.cnt <= 0) continue;
      if (const auto* item = AssetFinder::FindPlayerItemByID(a.asset_id))
        batch.Add(item->PlayerAsset, a.cnt);
    }
    if (!batch.empty()) {
      // Stored until collected: a game killed over the popup shows it again
      // on the map, and the round is not offered twice.
      PendingBatches::Store(batch, kSource);
      // Must follow the Store call, because the batch is moved away here.
      refs().popupManager->ShowCollectItemPopup(std::move(batch), kSource);
      // Emptying the round means another claim finds no amounts and grants nothing more.
      _availableData = {};
    }
  } else if (ServiceManager* sm = ServiceManager::refrence) {
    // The second argument is true for a claim; the requests that only open the panel pass false.
    sm->GetMagicMachineContent(true, true);
  }
  HidePanel();
  SetClaimEnabled(false);
  // Booked for tutorial and server rounds alike, without waiting for the server's answer.
  ScheduleReminder();
  // Told last, when the panel is closed and the claim is grey.
  if (tutorialRound) TellTutorial(tutorial::MachineClaimed{});
}

// Converts the hours, held as a double, to the system clock's own unit before adding them, since a
// floating-point duration does not convert to it implicitly.
void UI_MagicMachine::ScheduleReminder() {
  const auto when = services().clock->now() +
                    std::chrono::duration_cast<std::chrono::system_clock::duration>(
                        std::chrono::duration<double, std::ratio<3600>>(kReminderHours));
  services().notifications->schedule(kReminderChannel, kReminderTitle, kReminderBody, when);
}

// Can be called at any time: items are cleared even when the panel is closed, but the indicators
// are restored just once for each opening.
void UI_MagicMachine::HidePanel() {
  Impl& m = *impl_;
  ClearItemTexts();
  if (!m.open) return;
  m.open = false;
  m.group.Close();
  refs().HUD_Manager->BackIndicatorsToPreviousStat();
}

// A missing inventory or referral code leaves the code empty; the rest of the text is still built.
std::string UI_MagicMachine::BuildShareText() const {
  const PlayerInventory* inv = PlayerInventory::refrence;
  const std::string code = inv ? inv->profileData.response.ref_code.value_or("") : "";
  const Settings& s = impl_->settings;
  return shareText + code + "\n" + std::string(kBazaarLine) + "\n" + s.bazaarPage + "\n" +
         std::string(kMyketLine) + "\n" + s.myketPage;
}

void UI_MagicMachine::ShareText() {
  services().device->shareText(BuildShareText(), kShareSubject, kShareChooser);
}

// Gives an empty text while the plate is hidden, whatever the label holds.
std::string UI_MagicMachine::timerText() const {
  const engine::TextContent* t = impl_->timerLabel->text();
  return t && impl_->timerPlate->activeSelf() ? t->text : std::string();
}

int UI_MagicMachine::productionStage() const {
  return impl_->production->activeSelf() ? stage_ : -1;
}

bool UI_MagicMachine::panelOpen() const { return impl_->open; }

std::vector<UI_MagicMachine::ItemText> UI_MagicMachine::itemTexts() const {
  std::vector<ItemText> out;
  for (const auto& s : impl_->spawned) out.push_back({s.assetId, s.count});
  return out;
}

}  // namespace kalvor
