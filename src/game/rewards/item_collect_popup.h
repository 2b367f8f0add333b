#pragma once

// ItemCollectPopup: every batch of rewards reaches the player here. Items are
// laid out in rows (three in the first, four in each later one); chests open
// one after another, each waiting for a tap, their contents flying into the
// rows and merging with what is there by name; the collect button flies every
// item to its HUD indicator and credits it as its flight starts. Closing the
// popup any other way credits nothing, and nothing is credited twice.

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/records/composite_data.h"
#include "game/rewards/coin_maker_particle_handler.h"
#include "game/rewards/reward_item.h"
#include "game/shell/back_keys.h"
#include "game/shell/popup_manager.h"

namespace kalvor {

class ItemCollectPopup : public Screen, public ItemCollectPopupView {
 public:
  static constexpr int kFirstRowItems = 3;
  static constexpr int kRowItems = 4;
  static constexpr std::string_view kCollectText = "دریافت";
  static constexpr std::string_view kTitleText = "جایزه‌های شما";
  static constexpr std::string_view kTapHint = "برای باز کردن صندوق ضربه بزنید";

  ItemCollectPopup(ShellContext context, PopupManager& popups, BackKeys& backKeys);
  ~ItemCollectPopup() override;

  void ShowRewardsToPlayer(RewardBatch rewards, std::string src) override;
  void OnNextButtonClicked() { playerTappedOnScreen = true; }
  void OnCollectButtonClicked();
  // Closes without crediting anything; a stored batch stays stored and shows
  // again on the next visit to the map.
  void Close();

  bool open() const;
  // The stored pending batch on screen (0: none, or one not stored).
  int shownPendingId() const { return pendingId_; }
  bool collectUsable() const { return collectUsable_; }
  int rowCount() const { return static_cast<int>(rows_.size()); }
  // The views of one row, in the order they were placed.
  std::vector<const RewardItem*> rowItems(int row) const;
  const RewardItem* viewOf(int assetId) const;
  // What collect will credit, per asset id, in order.
  const std::vector<std::pair<int, int>>& amounts() const { return claimedItemsAmount; }
  CoinMakerParticleHandler& coinMaker() { return *coins_; }

  std::map<int, RewardItem*> claimedItems;
  std::vector<std::pair<int, int>> claimedItemsAmount;
  std::map<int, int> itemIndexInLayout;
  std::vector<RewardItem*> _revealedItems;
  int step = 0;
  int layoutIndex = 0;
  bool playerTappedOnScreen = false;
  std::string source;

 private:
  struct Chest {
    int id = 0;
    CompositeData::Root contents;
  };
  engine::Routine ShowRoutine(RewardBatch rewards);
  engine::Routine OpenChest(Chest chest);
  engine::Routine Collect();
  // Credits the batch in one commit; false when the store refused it.
  bool Credit();
  void Reset();
  void AddRow();
  RewardItem& NewView(int assetId);
  void Place(RewardItem& view, int assetId, bool reveal);
  engine::Vec2 SlotPosition(int row, int slot, int count) const;
  void LayOutRow(int row);
  int* AmountOf(int assetId);
  void Finish();

  PopupManager& popups_;
  BackKeys& backKeys_;
  BackKeys::Registration back_;
  engine::NodeRef root_, rowsRoot_, next_, collect_, chest_, hint_;
  std::vector<std::vector<RewardItem*>> rows_;
  std::vector<std::unique_ptr<RewardItem>> views_;
  std::unique_ptr<CoinMakerParticleHandler> coins_;
  std::deque<std::pair<RewardBatch, std::string>> pending_;
  engine::RoutineHandle routine_;
  // Whether the popup shows or queues the stored batch `id`.
  bool holds(int id) const;
  int pendingId_ = 0;
  bool collectUsable_ = false;
  bool collecting_ = false;
  // The batch on screen was credited before it came (RewardBatch::credited).
  bool credited_ = false;
  int viewCount_ = 0;
};

}  // namespace kalvor
