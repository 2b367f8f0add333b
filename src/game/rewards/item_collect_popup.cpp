/*
 * Shows a batch of rewards, opens its chests one after another, and credits the items when the
 * player collects. ShowRewardsToPlayer queues the batch or starts ShowRoutine, which lays out
 * plain items, awaits OpenChest for each chest and then enables the collect button. Collect pays
 * through Credit, flies the views to the HUD and may change the scene; Finish then brings up the
 * next queued batch. claimedItemsAmount is what gets paid, while the rows, claimedItems and
 * _revealedItems only point at views owned by views_.
 */
#include "game/rewards/item_collect_popup.h"

#include <algorithm>

#include "game/core/handy_logger.h"
#include "game/core/level_manager.h"
#include "game/core/mini_game_kinds.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/play_step.h"
#include "game/records/player_inventory.h"
#include "game/rewards/chests_content_handler.h"
#include "game/shell/ui_hud.h"
#include "game/shell/widgets.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor {

namespace {

using engine::Vec2;

// Layout (canvas units, y up).
constexpr Vec2 kTitleSize{620, 130};
constexpr Vec2 kTitlePosition{540, 1560};
constexpr float kFirstRowY = 1250;
constexpr float kRowGap = 330;
constexpr float kSlotGap = 240;
constexpr Vec2 kChestPosition{540, 560};
constexpr Vec2 kChestSize{300, 300};
constexpr Vec2 kChestOpening{540, 640};
constexpr Vec2 kHintPosition{540, 330};
constexpr Vec2 kCollectSize{640, 170};
constexpr Vec2 kCollectPosition{540, 230};
constexpr Vec2 kFallbackDestination{540, 1850};
constexpr Vec2 kCoinsPosition{540, 1560};

constexpr float kChestGrow = 1.5f;
constexpr double kChestGrowSeconds = 0.15;
constexpr double kChestDropWait = 2.0;
constexpr double kIdleEvery = 2.5;
constexpr double kPulseDelay = 0.5;
constexpr float kPulseScale = 1.25f;
constexpr double kPulseSeconds = 0.25;
constexpr float kViewGrow = 1.5f;
constexpr double kViewGrowSeconds = 0.5;
constexpr double kViewBackSeconds = 0.25;
constexpr float kJumpHeight = 100;
constexpr double kJumpSeconds = 1.0;
constexpr double kAfterEntryWait = 0.75;
constexpr double kChestShrinkSeconds = 0.75;
constexpr double kAfterChestWait = 2.0;
constexpr double kCollectGrowSeconds = 0.5;
constexpr double kFlightShrinkSeconds = 1.25;
constexpr double kAfterFlightsWait = 0.5;

void Log(std::string_view text) { HandyLogger::Reference().Log(text); }

// The closed and opened chest art by chest id; others keep the template's.
std::pair<std::string, std::string> ChestSprites(int id) {
  switch (id) {
    case 11:
      return {"WoodenChest", "WoodenChest_Open"};
    case 12:
      return {"SilverChest", "SilverChest_Open"};
    case 13:
      return {"GoldenChest", "GoldenChest_Open"};
    case 14:
      return {"RoyalChest", "RoyalChest_Open"};
    case 15:
      return {"LegendaryChest", "LegendaryChest_Open"};
    default:
      return {"WoodenChest", "WoodenChest_Open"};
  }
}

// The player's own items come first, then the general catalogue. An item found only in the
// catalogue can be shown, but Credit passes over it.
const GameAssetData::GameAsset* AssetOf(int id) {
  if (const auto* item = AssetFinder::FindPlayerItemByID(id)) return &item->PlayerAsset;
  return AssetFinder::FindAssetByID(id);
}

}  // namespace

ItemCollectPopup::ItemCollectPopup(ShellContext context, PopupManager& popups, BackKeys& backKeys)
    : Screen(context), popups_(popups), backKeys_(backKeys) {
  engine::Node& root = addRoot(popups.layer().root(), "ItemCollectPopup");
  root.setActive(false);
  root_ = &root;
  // A tap anywhere goes on with the chests.
  engine::Node& next = ui::screenFill(root, "NextButton", {0, 0, 0, 0}, true);
  onTap(next, [this](const engine::PointerEventData&) { OnNextButtonClicked(); });
  next_ = &next;
  engine::Node& title =
      ui::picture(root, "CollectTitlePlate", "PopupTitlePlate", kTitleSize, kTitlePosition);
  ui::ribbonTitle(title, "CollectTitle", kTitleText, {0, 10}, {56, ui::kIvory, 0, true});
  coins_ = std::make_unique<CoinMakerParticleHandler>(context, root, kCoinsPosition);
  rowsRoot_ = &root.createChild("Rows");
  chest_ = &ui::picture(root, "ChestView", "WoodenChest", kChestSize, kChestPosition);
  chest_->setActive(false);
  hint_ = &ui::label(root, "ChestHint", kTapHint, kHintPosition, {48, ui::kIvory, 900});
  hint_->setActive(false);
  engine::Node& collect = ui::button(root, "CollectButton", "MenuButton_Gold", kCollectSize,
                                     kCollectPosition, kCollectText, {72, ui::kWhite, 0, true});
  collect.setActive(false);
  onTap(collect, [this](const engine::PointerEventData&) { OnCollectButtonClicked(); });
  collect_ = &collect;
}

ItemCollectPopup::~ItemCollectPopup() {
  // The routine works on the views across its waits, so it is stopped before they are destroyed.
  routine_.stop();
  views_.clear();
  coins_.reset();
}

bool ItemCollectPopup::open() const { return root_->activeSelf(); }

std::vector<const RewardItem*> ItemCollectPopup::rowItems(int row) const {
  std::vector<const RewardItem*> out;
  if (row >= 0 && row < rowCount())
    for (const RewardItem* v : rows_[static_cast<std::size_t>(row)]) out.push_back(v);
  return out;
}

const RewardItem* ItemCollectPopup::viewOf(int assetId) const {
  const auto it = claimedItems.find(assetId);
  return it == claimedItems.end() ? nullptr : it->second;
}

// The pointer goes into the vector's storage, so it holds only until the next amount is added.
// Null means the batch has not yet met this item.
int* ItemCollectPopup::AmountOf(int assetId) {
  for (auto& [id, amount] : claimedItemsAmount)
    if (id == assetId) return &amount;
  return nullptr;
}

void ItemCollectPopup::Reset() {
  // Stopped first, since a running routine still refers to the views and lists cleared below. The
  // queue in pending_ is left alone: those batches have yet to be shown.
  routine_.stop();
  claimedItems.clear();
  claimedItemsAmount.clear();
  itemIndexInLayout.clear();
  _revealedItems.clear();
  rows_.clear();
  views_.clear();
  step = 0;
  layoutIndex = 0;
  playerTappedOnScreen = false;
  collectUsable_ = false;
  collecting_ = false;
  credited_ = false;
  chest_->setActive(false);
  hint_->setActive(false);
  collect_->setActive(false);
}

bool ItemCollectPopup::holds(int id) const {
  // Id 0 marks a batch that is not stored, so two of them cannot be told apart and neither counts
  // as a repeat.
  if (id == 0) return false;
  if (open() && pendingId_ == id) return true;
  return std::any_of(pending_.begin(), pending_.end(),
                     [id](const auto& queued) { return queued.first.pendingId == id; });
}

void ItemCollectPopup::ShowRewardsToPlayer(RewardBatch rewards, std::string src) {
  // A stored batch shown again (the map reopens what is still pending) is already here.
  if (holds(rewards.pendingId)) return;
  // A batch that arrives while another is on screen waits for it: resetting
  // now would lose the first batch.
  if (open()) {
    pending_.emplace_back(std::move(rewards), std::move(src));
    return;
  }
  // Has to come before the fields below are set, because it clears credited_.
  Reset();
  source = std::move(src);
  pendingId_ = rewards.pendingId;
  credited_ = rewards.credited;
  engine::Node& root = *root_.get();
  root.setActive(true);
  root.setAsLastSibling();
  // The back key waits here: the batch is only left by collecting it.
  back_ = backKeys_.push([] {});
  coins_->Show();
  routine_ = start(ShowRoutine(std::move(rewards)));
}

void ItemCollectPopup::AddRow() { rows_.emplace_back(); }

RewardItem& ItemCollectPopup::NewView(int assetId) {
  // The views are held by pointer, so the returned reference stays good when the list grows. The
  // running count keeps node names apart when an item gets a second view.
  views_.push_back(std::make_unique<RewardItem>(
      context(), *rowsRoot_.get(),
      "RewardItem_" + std::to_string(assetId) + "_" + std::to_string(viewCount_++)));
  return *views_.back();
}

Vec2 ItemCollectPopup::SlotPosition(int row, int slot, int count) const {
  // Centres the row on the canvas: three views stand at -240, 0 and 240 from the centre, four at
  // -360, -120, 120 and 360. Rows go downwards, so row 1 is at y 1250 - 330 = 920.
  const float x = ui::kCanvasCentreX + (slot - (count - 1) / 2.f) * kSlotGap;
  return {x, kFirstRowY - row * kRowGap};
}

// Places the whole row anew, since one more view shifts the centred slots of all the others.
void ItemCollectPopup::LayOutRow(int row) {
  auto& views = rows_[static_cast<std::size_t>(row)];
  const int count = static_cast<int>(views.size());
  for (int j = 0; j < count; ++j) {
    engine::Node& n = views[static_cast<std::size_t>(j)]->node();
    const Vec2 at = SlotPosition(row, j, count);
    // A tween still running on the view would carry it off the slot set next.
    tweens().killTarget(n);
    n.setPosition(at);
  }
}

void ItemCollectPopup::Place(RewardItem& view, int assetId, bool reveal) {
  // Three views in the first row, four in every later one.
  if (++step > kFirstRowItems) {
    // Back to 0, not 1, so the view that opens a row is not counted. Views 1 to 3 go to row 0,
    // views 4 to 7 to row 1, and the eighth opens row 2.
    step = 0;
    ++layoutIndex;
    AddRow();
  }
  // Relies on ShowRoutine having added row 0 before the first view is placed.
  rows_[static_cast<std::size_t>(layoutIndex)].push_back(&view);
  itemIndexInLayout[assetId] = layoutIndex;
  claimedItems[assetId] = &view;
  // A view from a chest skips this part: its slot is reserved now, but it joins the revealed views
  // only once it has landed.
  if (reveal) {
    _revealedItems.push_back(&view);
    LayOutRow(layoutIndex);
  }
}

engine::Routine ItemCollectPopup::ShowRoutine(RewardBatch rewards) {
  AddRow();
  std::vector<Chest> chests;
  for (const auto& [asset, amount] : rewards.items) {
    // Chests wait for the second pass, so that the plain items are already laid out when chest
    // contents are merged into them.
    if (asset.is_composite == 1) continue;
    RewardItem& view = NewView(asset.id);
    Place(view, asset.id, true);
    view.RevealItem(asset, amount);
    if (int* existing = AmountOf(asset.id))
      *existing = amount;
    else
      claimedItemsAmount.emplace_back(asset.id, amount);
  }
  for (const auto& [asset, amount] : rewards.items) {
    if (asset.is_composite != 1) continue;
    // One set of contents per chest entry, whatever its amount; a stored batch's chest
    // shows what it gave when it was stored.
    const auto drawn = rewards.drawnChests.find(asset.id);
    CompositeData::Root contents = drawn != rewards.drawnChests.end()
                                       ? drawn->second
                                       : ChestsContentHandler::GetChestContentByID(asset.id);
    // OpenChest reads the first member to choose its art, so an empty chest must not reach it.
    if (contents.response.empty()) {
      Log("Chest " + std::to_string(asset.id) + " holds nothing");
      continue;
    }
    chests.push_back({asset.id, std::move(contents)});
  }
  for (Chest& chest : chests) co_await OpenChest(std::move(chest));

  engine::Node& collect = *collect_.get();
  collect.setActive(true);
  collect.setAsLastSibling();
  collect.setScale(0);
  co_await own(tweens().scale(collect, 1, kCollectGrowSeconds));
  // Set only after the button has grown in; earlier taps on it are ignored.
  collectUsable_ = true;
}

engine::Routine ItemCollectPopup::OpenChest(Chest chest) {
  engine::Node& view = *chest_.get();
  const auto [closed, opened] = ChestSprites(chest.contents.response.front().cmp_asset_id);
  view.setSprite(closed, kChestSize);
  view.setActive(true);
  view.setScale(0);
  own(tweens().scale(view, kChestGrow, kChestGrowSeconds));
  // "Drop": the chest falls into place.
  view.setPosition(kChestPosition + Vec2{0, 300});
  own(tweens().move(view, kChestPosition, 0.4)).setEase(engine::Ease::OutBounce);
  co_await engine::Wait{kChestDropWait};

  // Forgets taps made while the chest was falling, which would otherwise open it at once.
  playerTappedOnScreen = false;
  hint_->setActive(true);
  double idle = 0;
  // Polled until the player taps. The time since the last wobble adds up in `idle`, so an
  // untouched chest shakes about every 2.5 s.
  co_await engine::Until{[this, &idle] {
    if (playerTappedOnScreen) return true;
    idle += loop().time().delta();
    if (idle >= kIdleEvery) {
      idle = 0;
      if (engine::Node* c = chest_.get()) own(tweens().punchScale(*c, {0.15f, 0.15f}, 0.5));
    }
    return false;
  }};
  // The tap that opened the chest must not also count as a tap to hurry its items.
  playerTappedOnScreen = false;
  hint_->setActive(false);

  for (const CompositeData::Composite& entry : chest.contents.response) {
    const GameAssetData::GameAsset* asset = AssetOf(entry.asset_id);
    if (!asset) {
      Log("Chest item " + std::to_string(entry.asset_id) + " is not in the catalogue");
      continue;
    }
    RewardItem& flying = NewView(entry.asset_id);
    flying.node().setPosition(kChestOpening);
    RewardItem* target = nullptr;
    // An item the batch already holds has its sum raised here, before the animation, and the shown
    // number follows on landing. With 300 coins laid out and 500 in the chest, 800 are paid.
    if (int* existing = AmountOf(entry.asset_id)) {
      target = claimedItems[entry.asset_id];
      *existing += entry.qty;
    } else {
      Place(flying, entry.asset_id, false);
      claimedItemsAmount.emplace_back(entry.asset_id, entry.qty);
    }
    flying.RevealItem(*asset, entry.qty);
    // A tap during the items drops the pulse and the pause for the rest of this chest, as the flag
    // is cleared only after the last item. An entry then takes 1.75 s instead of 2.5 s.
    if (!playerTappedOnScreen) {
      // "OpenAndClose", then the chest pulses.
      view.setSprite(opened, kChestSize);
      // Runs later from the tween, so it keeps its own copy of the sprite name and looks the chest
      // up again. The chest closes after 0.5 s, swells from 1.5 to 1.875 and shrinks back.
      own(tweens().delay(kPulseDelay)).onComplete([this, closedSprite = closed] {
        if (engine::Node* c = chest_.get()) {
          c->setSprite(closedSprite, kChestSize);
          own(tweens().scale(*c, kChestGrow * kPulseScale, kPulseSeconds)).onComplete([this] {
            if (engine::Node* c2 = chest_.get())
              own(tweens().scale(*c2, kChestGrow, kPulseSeconds));
          });
        }
      });
    }
    engine::Node& node = flying.node();
    co_await own(tweens().scale(node, kViewGrow, kViewGrowSeconds));
    co_await own(tweens().scale(node, 1, kViewBackSeconds));
    Vec2 to;
    if (target) {
      // The item already has a view, so the new one flies there to be merged.
      to = target->node().position();
    } else {
      // Place has just put the view last in this row. As a third view it aims at slot 2 of 3, 240
      // right of the centre; its neighbours make room when the row is laid out below.
      const auto& row = rows_[static_cast<std::size_t>(layoutIndex)];
      to =
          SlotPosition(layoutIndex, static_cast<int>(row.size()) - 1, static_cast<int>(row.size()));
    }
    co_await own(tweens().jump(node, to, kJumpHeight, 1, kJumpSeconds));
    if (!playerTappedOnScreen) co_await engine::Wait{kAfterEntryWait};

    // Matched by name, not id, so two ids with the same name share one view while their amounts
    // are still paid separately.
    RewardItem* sameName = nullptr;
    for (RewardItem* shown : _revealedItems)
      if (shown != &flying && shown->itemName == flying.itemName) sameName = shown;
    if (sameName) {
      sameName->IncreaseItemAmountText(entry.qty);
      // The flying view goes; the shown one stands for the item.
      for (auto& row : rows_) row.erase(std::remove(row.begin(), row.end(), &flying), row.end());
      // Later entries and the flight to the HUD find views through this map, so it must not go on
      // pointing at the hidden one.
      for (auto& [id, v] : claimedItems)
        if (v == &flying) v = sameName;
      // Only hidden: views_ owns it until the batch is cleared.
      flying.node().setActive(false);
    } else {
      _revealedItems.push_back(&flying);
      LayOutRow(itemIndexInLayout[entry.asset_id]);
    }
  }
  co_await own(tweens().scale(view, 0, kChestShrinkSeconds));
  view.setActive(false);
  playerTappedOnScreen = false;
  co_await engine::Wait{kAfterChestWait};
}

void ItemCollectPopup::OnCollectButtonClicked() {
  // Both flags are needed: one blocks taps before the chests are done, the other a second tap
  // while the batch is being collected.
  if (!collectUsable_ || collecting_) return;
  collecting_ = true;
  collectUsable_ = false;
  routine_ = start(Collect());
}

bool ItemCollectPopup::Credit() {
  // Every item of the batch and the stored batch's removal: one commit.
  if (credited_) return true;  // paid where it was earned: never twice
  // Opened before the first change, so that the increases and the removal below are committed
  // together.
  PlayStep step("collect");
  PlayerInventory* inventory = PlayerInventory::refrence;
  if (pendingId_ != 0 && inventory && !inventory->FindPendingRewards(pendingId_)) {
    // Collected already (another popup of the same batch): never twice.
    Log("Pending batch " + std::to_string(pendingId_) + " was collected already");
    // Reported as success so that Collect goes on and closes the popup instead of offering the
    // button again.
    return true;
  }
  for (const auto& [id, amount] : claimedItemsAmount) {
    auto* item = AssetFinder::FindPlayerItemByID(id);
    if (!item) {
      Log("The player has no item " + std::to_string(id) + "; it is not credited");
      continue;
    }
    ItemManager::Increase(item->PlayerAsset, amount, source);
  }
  // Runs even when an unknown item was passed over, so that item is not offered again with the
  // batch.
  if (pendingId_ != 0 && inventory) inventory->RemovePendingRewards(pendingId_);
  return step.Commit();
}

engine::Routine ItemCollectPopup::Collect() {
  engine::Node& collect = *collect_.get();
  if (!Credit()) {
    // Not saved: the batch stays, and so does the button for another try.
    collecting_ = false;
    // The amounts and the stored batch id are untouched at this point, so another tap tries the
    // same payment.
    collectUsable_ = true;
    co_return;
  }
  // The batch is paid, so holds no longer reports its id for the open popup.
  pendingId_ = 0;
  own(tweens().scale(collect, 0, kCollectGrowSeconds));
  const UI_HUD& hud = *refs().HUD_Manager;
  const std::vector<std::pair<int, int>> amounts = claimedItemsAmount;
  bool goldenPin = false, ticket = false;
  for (const auto& [id, amount] : amounts) {
    if (RewardItem* view = claimedItems[id]) {
      engine::Node& node = view->node();
      Vec2 to = hud.GetItemDestinationPosition(id);
      // A negative y means the HUD gave no usable place for this item; it flies to the top middle
      // instead.
      if (to.y < 0) to = kFallbackDestination;
      own(tweens().jump(node, to, kJumpHeight, 1, kJumpSeconds));
      // Holds a node reference rather than the view, which may be destroyed by the time the tween
      // completes.
      own(tweens().scale(node, 0, kFlightShrinkSeconds)).onComplete([ref = engine::NodeRef(&node)] {
        if (engine::Node* n = ref.get()) n->setActive(false);
      });
    }
    auto* item = AssetFinder::FindPlayerItemByID(id);
    if (!item) continue;
    const std::string name = item->PlayerAsset.name.value_or("");
    goldenPin = goldenPin || name == TagsAndPrefs::GoldenPin;
    ticket = ticket || name == TagsAndPrefs::Ticket;
  }
  // Emptied before the wait, so a Close during the flights does not log the batch as uncredited.
  claimedItemsAmount.clear();
  // The rows go once the flights have landed (they shrink for 1.25 s).
  co_await engine::Wait{std::max(kFlightShrinkSeconds, kAfterFlightsWait)};
  // The lists that point at views are emptied before the views themselves go.
  rows_.clear();
  claimedItems.clear();
  _revealedItems.clear();
  views_.clear();

  LevelManager& lm = *refs().levelManager;
  // The scene changes only when the rewards were collected on a mini game; elsewhere the popup
  // just closes.
  if (lm.loadingState() == LoadingState::MiniGameLoaded) {
    const PuzzleType type =
        lm.loadedPoint.pointDetails ? lm.loadedPoint.pointDetails->puzzleType : PuzzleType::None;
    const MiniGameKind& kind = MiniGameKindOf(type);
    if (kind.victoryRoute == VictoryRoute::CollectionThenStairs) {
      lm.LoadLevelSelection();
    } else {
      if (kind.returnWaitSeconds > 0) co_await engine::Wait{kind.returnWaitSeconds};
      lm.LoadMapScene();
    }
  }
  Finish();
  TellTutorial(tutorial::ItemsCollected{goldenPin, ticket});
}

// Leaves without paying. A stored batch is not removed from the inventory here, so it can be shown
// again later.
void ItemCollectPopup::Close() {
  if (!open()) return;
  if (!claimedItemsAmount.empty() && !credited_)
    Log("The collection popup closed before collect: nothing credited");
  Reset();
  pendingId_ = 0;
  Finish();
}

void ItemCollectPopup::Finish() {
  back_.reset();
  coins_->Hide();
  // Must precede the hand-over below: while the root is active, a new batch is queued instead of
  // shown.
  root_->setActive(false);
  popups_.HideCollectItemPopup();
  if (!pending_.empty()) {
    // Taken off the queue before it is shown; otherwise holds would find its id there and the
    // batch would be dropped as a repeat. Any others wait for the next Finish.
    auto [batch, src] = std::move(pending_.front());
    pending_.pop_front();
    popups_.ShowCollectItemPopup(std::move(batch), src);
  }
}

}  // namespace kalvor
