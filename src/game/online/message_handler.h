#pragma once

// MessageHandler: one server message shown as a card on the message panel:
// its picture (and frame), its texts, the action button and for some kinds a
// cancel button. A card with a reward fetches the reward's details when it
// is shown; accepting it has the server allocate the reward, and only then
// are the items credited, in the same commit that marks the message read.

#include <functional>
#include <memory>
#include <string>

#include "game/online/reward_details_data.h"
#include "game/records/server_messages.h"
#include "game/rewards/reward_batch.h"
#include "game/shell/screen.h"

namespace kalvor {

class MessageHandler : public Screen {
 public:
  static constexpr std::string_view kNoAnalyticsMarker = "<size=0>without__analytics";
  static constexpr std::string_view kRewardSource = "Reward_Message";

  struct Hooks {
    std::function<void()> openShop;
    std::function<void()> quit;
  };

  MessageHandler(ShellContext context, engine::Node& panel, ServerMessages::Response message,
                 Hooks hooks);
  ~MessageHandler() override;

  ServerMessages::Response message;
  std::string action = "none";
  bool hasReward = false;
  bool hasChest = false;
  bool rewardAllocated = false;
  bool failedToAllocateReward = false;
  bool _clicked = false;
  bool actionButtonClicked = false;
  RewardDetailsData::RootObject _rewardDetailsData;
  RewardBatch rewardItems;
  RewardBatch customChest;

  // Buttons, frame, picture, texts; the reward's details are asked for.
  void Show();
  void OnAcceptButtonClicked();
  void OnCancelButtonClicked();
  // The request runner's answers.
  void SetRewardDetails(RewardDetailsData::RootObject details) {
    _rewardDetailsData = std::move(details);
    rewardDetails_ = Details::Arrived;
  }
  void RewardDetailsFailed() { rewardDetails_ = Details::Failed; }

  // Whether a reward of this card is still on its way to the HUD.
  bool itemsFlying() const { return *flying_ > 0; }

  // What the card reads, for scripts and tests.
  std::string actionText() const;
  bool cancelShown() const;

 private:
  // A reward is paid from its details: a card accepted before they came waits
  // for them, and one whose details never came stays unread (paid next time).
  enum class Details { Asked, Arrived, Failed };
  Details rewardDetails_ = Details::Asked;
  engine::Routine RewardRoutine();
  // `rewardItems` and `customChest` from the details the server sent.
  void TakeRewardFromDetails();
  engine::Routine FlyItem(GameAssetData::GameAsset asset, int amount);
  // Credits `customChest` inside the reward's commit; the popup then only shows it.
  void CreditChest(const std::string& source);
  void MarkRead();
  void CloseCard();
  std::string SourceLabel() const;

  Hooks hooks_;
  // Shared with the flights, which may end after the card.
  std::shared_ptr<int> flying_ = std::make_shared<int>(0);
  engine::NodeRef root_, frame_, picture_, title_, description_, accept_, cancel_;
};

}  // namespace kalvor
