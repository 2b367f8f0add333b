/*
 * Shows one server message as a card and carries out what its buttons stand for. The constructor
 * builds the card hidden; Show fills it in by action, starts loading the pictures and, for a
 * message with a reward id, asks for the reward's details. Accept opens a link or the shop, and a
 * reward then goes to RewardRoutine, which waits for the details, has the server allocate, credits
 * the items in one commit and plays the flight. MarkRead settles the message and CloseCard removes
 * the card; _clicked and actionButtonClicked make presses and closing count once.
 */
#include "game/online/message_handler.h"

#include <algorithm>
#include <memory>

#include "engine/device_bridge.h"
#include "engine/prefs_store.h"
#include "game/core/handy_logger.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/online/account_panels.h"
#include "game/online/reward_allocation_key.h"
#include "game/online/service_manager.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/play_step.h"
#include "game/records/player_inventory.h"
#include "game/rewards/chests_content_handler.h"
#include "game/rewards/reward_item.h"
#include "game/shell/loading_and_error_popups.h"
#include "game/shell/popup_manager.h"
#include "game/shell/ui_hud.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {

using engine::Vec2;

// The card waits on the server: the player sees the wait, however it ends.
struct ShownWait {
  ShownWait() {
    if (registryReady()) refs().loadingAndErrorPopups->ShowLoadingMessage("");
  }
  // The registry is asked again because it may have gone during the wait. As a local of a
  // coroutine, this also runs when the routine is destroyed while suspended.
  ~ShownWait() {
    if (registryReady()) refs().loadingAndErrorPopups->CloseLoadingScreen();
  }
  ShownWait(const ShownWait&) = delete;
  ShownWait& operator=(const ShownWait&) = delete;
};

// The card, centred on the message panel.
constexpr float kFrameHeight = 1300;
constexpr Vec2 kPictureSlot{700, 420};
constexpr float kPictureY = 250;
constexpr float kTitleY = -40;
constexpr float kDescriptionY = -170;
constexpr float kTextWidth = 740;
constexpr float kButtonY = -470;
constexpr float kButtonsApart = 200;
// With a server frame the texts sit lower: the frame's own top inset.
constexpr float kFramedTopInset = 415;
constexpr float kFramedSpacing = 20;
constexpr double kCloseSeconds = 0.25;
constexpr double kGrowSeconds = 0.75;
constexpr double kShrinkSeconds = 0.25;
constexpr double kFlySeconds = 2.0;
constexpr float kFlyHeight = 100;
constexpr double kBetweenItems = 0.5;

constexpr std::string_view kUpdateText = "بروزرسانی";
constexpr std::string_view kInstallText = "نصب";
constexpr std::string_view kRateText = "حمایت";
constexpr std::string_view kShopText = "مشاهده";
constexpr std::string_view kOwnText = "باشه";
constexpr std::string_view kRewardText = "دریافت جایزه";
constexpr std::string_view kCancelText = "بعداً";

void Log(std::string_view text) { HandyLogger::Reference().Log(text); }

// These names are handled apart from other assets: they are not unpacked as composites, and they
// are given through ServiceManager instead of ItemManager::Increase.
bool IsMachineUpgrade(std::string_view name) {
  using namespace TagsAndPrefs;
  return name == MagicMachineLvl2 || name == MagicMachineLvl3 || name == MagicMachineLvl4;
}

// A picture at its own size, shrunk to fit the slot.
Vec2 Fitted(const engine::Image& picture, Vec2 slot) {
  const float w = static_cast<float>(picture.width), h = static_cast<float>(picture.height);
  if (w <= 0 || h <= 0) return {0, 0};
  // The 1 in the list stops small pictures from being enlarged. In the 700 by 420 slot a 1400 by
  // 420 picture gets k = 0.5 and becomes 700 by 210, while 100 by 100 stays as it is.
  const float k = std::min({1.0f, slot.x / w, slot.y / h});
  return {w * k, h * k};
}

}  // namespace

MessageHandler::MessageHandler(ShellContext context, engine::Node& panel,
                               ServerMessages::Response m, Hooks hooks)
    : Screen(context), message(std::move(m)), hooks_(std::move(hooks)) {
  engine::Node& root = addRoot(panel, "MessageCard_" + std::to_string(message.id));
  root_ = &root;
  frame_ = &ui::picture(root, "MessageFrame", "MessageCardFrame", {880, kFrameHeight - 40});
  frame_->setActive(false);
  picture_ = &root.createChild("MessagePicture");
  picture_->setPosition({0, kPictureY});
  title_ = &ui::label(root, "MessageTitle", "", {0, kTitleY},
                      {.fontSize = 56, .color = ui::kInk, .boxWidth = kTextWidth, .bold = true});
  description_ = &ui::label(root, "MessageDescription", "", {0, kDescriptionY},
                            {.fontSize = 44, .color = ui::kInk, .boxWidth = kTextWidth});
  accept_ = &account::AddButton(root, "MessageAccept", kOwnText, {0, kButtonY});
  cancel_ = &account::AddButton(root, "MessageCancel", kCancelText, {0, kButtonY}, false);
  accept_->setActive(false);
  cancel_->setActive(false);
  onTap(*accept_.get(), [this](const engine::PointerEventData&) { OnAcceptButtonClicked(); });
  onTap(*cancel_.get(), [this](const engine::PointerEventData&) { OnCancelButtonClicked(); });
  root.setActive(false);
}

MessageHandler::~MessageHandler() = default;

void MessageHandler::Show() {
  engine::Node& root = *root_.get();
  root.setActive(true);
  action = message.action.value_or("none");
  std::string_view text = kOwnText;
  bool cancel = false;
  // Of these two, Update can be put off, while ForceUpdate gets no cancel button.
  if (action == "Update" || action == "ForceUpdate") {
    text = kUpdateText;
    cancel = action == "Update";
  } else if (action == "Install") {
    text = kInstallText;
    cancel = true;
  } else if (action == "RateUs") {
    text = kRateText;
    cancel = true;
  } else if (action == "GoToShop") {
    text = kShopText;
    cancel = true;
  }
  const bool reward = !message.evnt_usr_reward_his_id.value_or("").empty();
  // Another action keeps its own label even when a reward comes with it.
  if (reward && action == "none") text = kRewardText;
  ui::setLabelText(*accept_->find("Label"), text);
  accept_->setActive(true);
  cancel_->setActive(cancel);
  if (cancel) {
    // Read from the right: the action first.
    accept_->setPosition({kButtonsApart, kButtonY});
    cancel_->setPosition({-kButtonsApart, kButtonY});
  }

  ServiceManager* sm = ServiceManager::refrence;
  if (message.show_frame != 0) {
    frame_->setActive(true);
    if (message.frame_file_id != 0 && sm) {
      // The server's frame: the texts move down under its top.
      title_->setPosition({0, kTitleY - kFramedTopInset / 4});
      description_->setPosition({0, kDescriptionY - kFramedTopInset / 4 - kFramedSpacing});
      engine::NodeRef frame = frame_;
      loop().start(sm->ShowServerPicture(PictureFolder::EventsPic, message.frame_file_id,
                                         [frame](const engine::Image& pic) {
                                           if (engine::Node* f = frame.get())
                                             f->setImage(std::make_shared<engine::Image>(pic),
                                                         {static_cast<float>(pic.width),
                                                          static_cast<float>(pic.height)});
                                         }),
                   owner());
    }
  }
  if (message.file_id != 0 && sm) {
    // The picture may arrive after the card is destroyed, so the callback holds a NodeRef and
    // checks it instead of keeping a pointer.
    engine::NodeRef slot = picture_;
    loop().start(sm->ShowServerPicture(PictureFolder::EventsPic, message.file_id,
                                       [slot](const engine::Image& pic) {
                                         if (engine::Node* p = slot.get()) {
                                           p->setImage(std::make_shared<engine::Image>(pic),
                                                       Fitted(pic, kPictureSlot));
                                           p->setColor(engine::Color::white());
                                         }
                                       }),
                 owner());
  }
  // For update, install and rating messages, title and msg carry the package and the link that
  // accept opens, so they are not put on the card as text.
  if (action == "none") {
    ui::setLabelText(*title_.get(), message.title.value_or("") + "\n\n");
    if (!message.msg.value_or("").empty()) ui::setLabelText(*description_.get(), *message.msg);
  }
  if (reward) {
    hasReward = true;
    _rewardDetailsData = {};
    // Set before the request, so that an answer given inside the call is not overwritten. Without
    // a service manager the state goes straight to Failed, and the routine does not wait for an
    // answer that cannot come.
    rewardDetails_ = Details::Asked;
    if (sm)
      sm->GetRewardDetails(*message.evnt_usr_reward_his_id, *this);
    else
      rewardDetails_ = Details::Failed;
  }
}

void MessageHandler::OnAcceptButtonClicked() {
  if (_clicked) return;  // only the first press counts
  _clicked = true;
  // TakeRewardFromDetails resets rewardItems but only adds to customChest, so the chest is cleared
  // here.
  customChest = {};
  engine::DeviceBridge& device = *services().device;
  const std::string link = message.msg.value_or("");
  const std::string package = message.title.value_or("");
  if (action == "Update" || action == "ForceUpdate" || action == "Install") {
    if (!device.openLink(link, engine::LinkAction::View, package))
      Log("Message link not opened: " + link);
  } else if (action == "RateUs") {
    if (!device.openLink(link, engine::LinkAction::Edit, package))
      Log("Message link not opened: " + link);
  } else if (action == "GoToShop") {
    CloseCard();
    if (hooks_.openShop) hooks_.openShop();
  }
  // With a reward the message is not marked read here: the routine decides that from how the claim
  // ends.
  if (hasReward) {
    start(RewardRoutine());
    return;
  }
  if (action == "ForceUpdate") {
    if (PlayerInventory* inv = PlayerInventory::refrence) {
      inv->serverMessages = {};
    }
    services().prefs->setString(TagsAndPrefs::serverMessages, "");
    services().prefs->flush();
    if (hooks_.quit) hooks_.quit();
    return;
  }
  MarkRead();
  CloseCard();
}

// Shares _clicked with accept, so the first button pressed decides and the other is ignored while
// the card shrinks.
void MessageHandler::OnCancelButtonClicked() {
  if (_clicked) return;
  _clicked = true;
  MarkRead();
  CloseCard();
}

std::string MessageHandler::SourceLabel() const {
  return message.msg.value_or("").find(kNoAnalyticsMarker) != std::string::npos
             ? std::string(ItemManager::kTestSource)
             : std::string(kRewardSource);
}

void MessageHandler::TakeRewardFromDetails() {
  rewardItems = {};
  for (const auto& entry : _rewardDetailsData.response) {
    const auto* asset = AssetFinder::FindAssetByID(entry.asset_id);
    // The upgrade test comes first, so an upgrade that is also flagged composite stays a single
    // item. An asset id that is not found is skipped, unless the entry is composite, whose members
    // are looked up one by one.
    if (asset && IsMachineUpgrade(asset->name.value_or(""))) {
      rewardItems.Add(*asset, entry.qty);
    } else if (entry.asset_id_is_composite != 0) {
      hasChest = true;
      for (const auto& member : entry.cmp_list)
        if (const auto* m = AssetFinder::FindAssetByID(member.asset_id))
          customChest.Add(*m, member.to_qty);
    } else if (asset) {
      rewardItems.Add(*asset, entry.qty);
    }
  }
}

engine::Routine MessageHandler::RewardRoutine() {
  if (rewardDetails_ == Details::Asked) {
    ShownWait waiting;
    co_await engine::Until{[this] { return rewardDetails_ != Details::Asked; }};
  }
  if (rewardDetails_ == Details::Failed) {
    Log("The reward of message " + std::to_string(message.id) +
        " has no details from the server; the card stays unread and comes again");
    CloseCard();
    co_return;
  }
  TakeRewardFromDetails();
  // No entry matched an asset the game knows, so no allocation is asked for and the message is
  // simply marked read.
  if (rewardItems.empty() && customChest.empty()) {
    MarkRead();
    CloseCard();
    co_return;
  }
  ServiceManager* sm = ServiceManager::refrence;
  {
    ShownWait waiting;
    if (sm)
      sm->AllocateEventReward(message.evnt_usr_reward_his_id.value_or(""), *this);
    else
      failedToAllocateReward = true;
    co_await engine::Until{[this] { return rewardAllocated || failedToAllocateReward; }};
  }
  const std::string source = SourceLabel();
  if (failedToAllocateReward) {
    CloseCard();  // unread: offered again at the next login
    co_return;
  }
  // The server has allocated: the items, the composite's members and the
  // read flag are one commit.
  bool committed = false;
  {
    // There is no co_await inside this scope, so the credits, the read flag and the commit happen
    // without a frame passing between them.
    PlayStep step("reward message");
    for (const auto& [asset, amount] : rewardItems.items)
      if (!IsMachineUpgrade(asset.name.value_or(""))) ItemManager::Increase(asset, amount, source);
    if (hasChest) CreditChest(source);
    // The upgrade posts the ledger: last, so that the post carries the items too.
    for (const auto& [asset, amount] : rewardItems.items) {
      const std::string name = asset.name.value_or("");
      if (IsMachineUpgrade(name) && sm) sm->GiveMagicMachineToUser(name, kRewardSource);
    }
    MarkRead();
    committed = step.Commit();
  }
  if (!committed) {
    Log("The reward of message " + std::to_string(message.id) + " was not saved");
    CloseCard();
    co_return;
  }
  // Purely visual, as everything is credited by now. Flights overlap: ordinary items start 0.5
  // seconds apart, so three start at 0, 0.5 and 1 second.
  for (const auto& [asset, amount] : rewardItems.items) {
    start(FlyItem(asset, amount));
    if (!IsMachineUpgrade(asset.name.value_or(""))) co_await engine::Wait{kBetweenItems};
  }
  if (hasChest && registryReady()) refs().popupManager->ShowCollectItemPopup(customChest, source);
  CloseCard();
  co_await engine::NextFrame{};
}

void MessageHandler::CreditChest(const std::string& source) {
  // The members as the server drew them; a member that is a chest itself is
  // drawn here, and the popup shows what it gave.
  for (const auto& [asset, amount] : customChest.items) {
    if (asset.is_composite != 1) {
      ItemManager::Increase(asset, amount, source);
      continue;
    }
    // A reference into drawnChests, so the draw is stored and credited from one place.
    CompositeData::Root& drawn = customChest.drawnChests[asset.id];
    drawn = ChestsContentHandler::GetChestContentByID(asset.id);
    for (const CompositeData::Composite& entry : drawn.response)
      if (const auto* item = AssetFinder::FindPlayerItemByID(entry.asset_id))
        ItemManager::Increase(item->PlayerAsset, entry.qty, source);
  }
  customChest.credited = true;
}

// asset is taken by value because the routine runs on after the caller's loop has moved to the
// next item.
engine::Routine MessageHandler::FlyItem(GameAssetData::GameAsset asset, int amount) {
  // The item hangs on the card's parent, so it is not shrunk or destroyed with the card.
  engine::Node* panel = root_ ? root_->parent() : nullptr;
  if (!panel) co_return;
  struct Landed {
    std::shared_ptr<int> n;
    // Runs on every exit, including the routine being destroyed halfway. The shared pointer keeps
    // the counter valid even if the handler goes first.
    ~Landed() { --*n; }
  } landed{flying_};
  ++*flying_;
  RewardItem view(context(), *panel, "MessageRewardItem");
  view.RevealItem(asset, amount);
  engine::Node& node = view.node();
  // The amount is ivory for the dark collection popup; on the light card it reads in ink.
  if (engine::Node* label = node.find("Amount")) label->setColor(ui::kInk);
  Vec2 to{0, -1};
  if (registryReady()) to = refs().HUD_Manager->GetItemDestinationPosition(asset.id);
  auto grow = own(tweens().scale(node, 1.5f, kGrowSeconds));
  // Started before grow is awaited, so both run together: the item is at full size at 0.75 seconds
  // and shrunk to nothing at 1, while the jump takes 2. The last await keeps view alive until the
  // jump ends.
  auto fly = own(tweens().jump(node, to, kFlyHeight, 1, kFlySeconds));
  co_await grow;
  co_await own(tweens().scale(node, 0.0f, kShrinkSeconds));
  co_await fly;
}

void MessageHandler::MarkRead() {
  PlayerInventory* inv = PlayerInventory::refrence;
  if (!inv) return;
  // The card holds its own copy of the message, so both copies are flagged. The inventory's is set
  // before ArchiveServerMessages, so that the archiving sees the new state.
  for (auto& m : inv->serverMessages.response)
    if (m.id == message.id) m.is_read = 1;
  message.is_read = 1;
  inv->ArchiveServerMessages();
  RewardAllocationKey::Forget(services(), message.evnt_usr_reward_his_id.value_or(""));
}

void MessageHandler::CloseCard() {
  if (actionButtonClicked) return;
  actionButtonClicked = true;
  if (!root_) return;
  engine::Node& root = *root_.get();
  // Shrinks for 0.25 seconds and then destroys the root. The captured NodeRef covers the root
  // being destroyed by something else in the meantime.
  own(tweens().scale(root, 0.0f, kCloseSeconds)).onComplete([r = root_] {
    if (engine::Node* n = r.get()) n->destroy();
  });
}

// Empty once the card is gone, since accept_ no longer resolves.
std::string MessageHandler::actionText() const {
  const engine::Node* label = accept_ ? accept_->find("Label") : nullptr;
  const engine::TextContent* t = label ? label->text() : nullptr;
  return t ? t->text : std::string();
}

bool MessageHandler::cancelShown() const { return cancel_ && cancel_->activeSelf(); }

}  // namespace kalvor
