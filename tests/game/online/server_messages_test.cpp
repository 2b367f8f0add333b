// Server messages and vouchers against the real game server: the fetch and
// merge, the cards one after another, the actions, a reward paid once, and
// the voucher's answers.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/analytics.h"
#include "engine/device_bridge.h"
#include "engine/prefs_store.h"
#include "game/core/tags_and_prefs.h"
#include "game/online/message_handler.h"
#include "game/online/messages_panel.h"
#include "game/palace/palace_controllers.h"
#include "game/records/stored_record.h"
#include "game/rewards/item_collect_popup.h"
#include "game/shell/layer_order.h"
#include "game/shell/loading_and_error_popups.h"
#include "game/shell/main_menu_ui.h"
#include "game/shell/popup_manager.h"
#include "game/shell/ui_hud.h"
#include "game/shell/ui_indicator.h"
#include "online_fixture.h"

namespace kalvor {
namespace {

using test_support::OnlineGameTest;

struct ServerMessagesTest : OnlineGameTest {
  MessagesPanel& panel() { return driver->game().messagesPanel(); }
  ItemCollectPopup& collect() { return driver->game().palace().itemCollect(); }
  void message(std::vector<std::string> extra) {
    std::vector<std::string> args{"add-message", "--user", std::to_string(userId)};
    args.insert(args.end(), extra.begin(), extra.end());
    admin(args);
  }
  // The messages fetched and the panel on show (or opened and closed at once).
  void fetch() {
    const int before = logged("Message coming from server : ");
    sm().GetUserMessages();
    ASSERT_TRUE(waitLogged("Message coming from server : ", before + 1));
  }
  MessageHandler* card() { return panel().currentCard(); }
  ServerMessages::RootObject stored() {
    return stored::readRecord<ServerMessages::RootObject>(services.prefs,
                                                          TagsAndPrefs::serverMessages)
        .value;
  }
  bool cardGone(MessageHandler* c) {
    return driver->runUntil([&] { return card() != c; }, 5);
  }
};

TEST_F(ServerMessagesTest, UnreadMessagesShowOneAfterAnotherAndNeverAgainOnceRead) {
  message({"--title", "خبر یک", "--msg", "متن یک"});
  message({"--title", "خبر دو", "--msg", "متن دو"});
  fetch();
  ASSERT_TRUE(panel().shown());
  // The message panel raises the popup layer while it is open.
  PopupManager& popups = driver->game().popupManager();
  EXPECT_EQ(popups.layer().sortingOrder(), sortingOrder(LayerOrder::LoadingAndPopupsRaised));
  EXPECT_FALSE(refs().HUD_Manager->indicator(AssetIds::Coin)->indicatorIsOnScreen);
  ASSERT_NE(card(), nullptr);
  EXPECT_EQ(card()->message.title.value_or(""), "خبر یک");
  EXPECT_EQ(card()->actionText(), "باشه");
  EXPECT_FALSE(card()->cancelShown());
  MessageHandler* first = card();
  ASSERT_TRUE(driver->tap("#MessageAccept"));
  first->OnAcceptButtonClicked();  // a second press counts for nothing
  ASSERT_TRUE(cardGone(first));
  ASSERT_NE(card(), nullptr);
  EXPECT_EQ(card()->message.title.value_or(""), "خبر دو");
  card()->OnCancelButtonClicked();
  ASSERT_TRUE(driver->runUntil([&] { return !panel().shown(); }, 5));
  EXPECT_EQ(popups.layer().sortingOrder(), sortingOrder(LayerOrder::LoadingAndPopups));
  const auto list = stored();
  ASSERT_EQ(list.response.size(), 2u);
  for (const auto& m : list.response) EXPECT_EQ(m.is_read, 1) << m.id;

  // The server still lists both unread: the device keeps them read.
  fetch();
  EXPECT_EQ(card(), nullptr);
  ASSERT_TRUE(driver->runUntil([&] { return !panel().shown(); }, 5));
  EXPECT_EQ(stored().response.size(), 2u);
  EXPECT_EQ(stored().response[0].is_read, 1);
}

TEST_F(ServerMessagesTest, EachKindHasItsButtonsAndAction) {
  struct Case {
    const char* action;
    const char* button;
    bool cancel;
    engine::LinkAction link;
  } cases[] = {{"Update", "بروزرسانی", true, engine::LinkAction::View},
               {"Install", "نصب", true, engine::LinkAction::View},
               {"RateUs", "حمایت", true, engine::LinkAction::Edit}};
  for (const Case& c : cases)
    message({"--title", "com.farsitel.bazaar", "--msg", "bazaar://details?id=com.Brantel.Kalvor",
             "--action", c.action});
  message({"--title", "shop", "--msg", "", "--action", "GoToShop"});
  fetch();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(card()->actionText(), c.button);
    EXPECT_EQ(card()->cancelShown(), c.cancel);
    MessageHandler* shown = card();
    shown->OnAcceptButtonClicked();
    ASSERT_FALSE(services.device.opened.empty());
    EXPECT_EQ(services.device.opened.back().url, "bazaar://details?id=com.Brantel.Kalvor");
    EXPECT_EQ(services.device.opened.back().package, "com.farsitel.bazaar");
    EXPECT_EQ(services.device.opened.back().action, c.link);
    ASSERT_TRUE(cardGone(shown));
  }
  ASSERT_NE(card(), nullptr);
  EXPECT_EQ(card()->actionText(), "مشاهده");
  card()->OnAcceptButtonClicked();
  EXPECT_TRUE(driver->game().mainMenu().shopPanelOpen());
  ASSERT_TRUE(driver->runUntil([&] { return !panel().shown(); }, 5));
  for (const auto& m : stored().response) EXPECT_EQ(m.is_read, 1) << m.id;
}

TEST_F(ServerMessagesTest, AForceUpdateEmptiesTheStoredListAndQuits) {
  message({"--title", "com.farsitel.bazaar", "--msg", "bazaar://details?id=com.Brantel.Kalvor",
           "--action", "ForceUpdate"});
  fetch();
  ASSERT_NE(card(), nullptr);
  EXPECT_FALSE(card()->cancelShown());
  card()->OnAcceptButtonClicked();
  EXPECT_EQ(services.prefs.getString(TagsAndPrefs::serverMessages), "");
  ASSERT_EQ(services.device.opened.size(), 1u);
  driver->tick(0.5);
  EXPECT_TRUE(services.device.quitRequested);
}

TEST_F(ServerMessagesTest, ARewardIsAllocatedOnceAndCreditedWithTheReadFlagInOneCommit) {
  message(
      {"--title", "هدیه", "--msg", "سکه برای تو", "--reward", "6947:500", "--reward", "6951:20"});
  const int coins = quantity(AssetIds::Coin), dice = quantity(AssetIds::NormalDice);
  fetch();
  ASSERT_NE(card(), nullptr);
  MessageHandler* reward = card();
  EXPECT_EQ(reward->actionText(), "دریافت جایزه");
  ASSERT_TRUE(driver->runUntil([&] { return !reward->_rewardDetailsData.response.empty(); }));
  reward->OnAcceptButtonClicked();
  reward->OnAcceptButtonClicked();  // tapped twice
  EXPECT_TRUE(refs().loadingAndErrorPopups->loadingShown()) << "the card waits on the server";
  ASSERT_TRUE(driver->runUntil([&] { return reward->rewardAllocated; }));
  driver->frames(2);
  EXPECT_FALSE(refs().loadingAndErrorPopups->loadingShown());
  EXPECT_EQ(quantity(AssetIds::Coin), coins + 500);
  EXPECT_EQ(quantity(AssetIds::NormalDice), dice + 20);
  // Stored together: the balances and the read flag.
  EXPECT_EQ(storedQuantity(AssetIds::Coin), coins + 500);
  ASSERT_EQ(stored().response.size(), 1u);
  EXPECT_EQ(stored().response[0].is_read, 1);
  ASSERT_TRUE(driver->runUntil([&] { return !panel().shown(); }, 10));
  EXPECT_EQ(served("allocate_event_reward_to_user_by_evnt_usr_his"), 1);
  // The analytics source of a reward message.
  bool reported = false;
  for (const auto& e : services.analytics.events)
    reported =
        reported || (e.kind == "resource" && e.ids.size() > 1 && e.ids[1] == "Reward_Message");
  EXPECT_TRUE(reported);
}

TEST_F(ServerMessagesTest, ARewardIsPaidFromItsDetailsAcceptedBeforeThemOrLeftUnreadWithout) {
  // Accepted at once, before the details have come: the card waits for them.
  message({"--title", "هدیه", "--msg", "سکه", "--reward", "6947:500"});
  const int coins = quantity(AssetIds::Coin);
  fetch();
  ASSERT_NE(card(), nullptr);
  MessageHandler* early = card();
  ASSERT_TRUE(early->_rewardDetailsData.response.empty());
  early->OnAcceptButtonClicked();
  EXPECT_TRUE(refs().loadingAndErrorPopups->loadingShown());
  ASSERT_TRUE(driver->runUntil([&] { return early->rewardAllocated; }));
  driver->frames(2);
  EXPECT_EQ(quantity(AssetIds::Coin), coins + 500);
  EXPECT_EQ(stored().response[0].is_read, 1);
  ASSERT_TRUE(driver->runUntil([&] { return !panel().shown(); }, 10));

  // A reward whose details the server cannot give (a history id it does not
  // know): nothing is paid and the message stays unread, offered again.
  ServerMessages::Response lost;
  lost.id = 9001;
  lost.user_id = static_cast<int>(userId);
  lost.title = "هدیه";
  lost.msg = "سکه";
  lost.evnt_usr_reward_his_id = "987654";
  ServerMessages::RootObject reply;
  reply.response.push_back(lost);
  inventory().SaveServerMessages(engine::toJsonText(reply));
  panel().CreateNewsMessages();
  ASSERT_TRUE(driver->runUntil([&] { return card() != nullptr; }));
  MessageHandler* without = card();
  ASSERT_TRUE(driver->runUntil([&] { return logged("Reward details do not read") > 0; }));
  without->OnAcceptButtonClicked();
  ASSERT_TRUE(cardGone(without));
  EXPECT_EQ(quantity(AssetIds::Coin), coins + 500);
  EXPECT_EQ(served("allocate_event_reward_to_user_by_evnt_usr_his"), 1);
  ASSERT_EQ(stored().response.size(), 2u);
  EXPECT_EQ(stored().response[1].is_read, 0);
  EXPECT_GT(logged("has no details from the server"), 0);
}

TEST_F(ServerMessagesTest, ARewardTheServerAllocatedBeforeIsNotPaidAgain) {
  message({"--title", "هدیه", "--msg", "سکه", "--reward", "6947:500"});
  fetch();
  ASSERT_NE(card(), nullptr);
  MessageHandler* reward = card();
  ASSERT_TRUE(driver->runUntil([&] { return !reward->_rewardDetailsData.response.empty(); }));
  // Allocated before without this device's key (on another device of the account, or by a
  // game from before the key): the server holds it allocated.
  const std::string id = reward->message.evnt_usr_reward_his_id.value_or("");
  const std::string body =
      engine::Json{{"data", {{"evnt_usr_reward_his_id", id}, {"user_id", userId}}}}.dump();
  ASSERT_NE(
      request("allocate_event_reward_to_user_by_evnt_usr_his", body, RequestMethod::POST, true)
          .find("reward allocated"),
      std::string::npos);
  const int coins = quantity(AssetIds::Coin);
  reward->OnAcceptButtonClicked();
  ASSERT_TRUE(driver->runUntil([&] { return reward->failedToAllocateReward; }));
  ASSERT_TRUE(driver->runUntil([&] { return !panel().shown(); }, 5));
  EXPECT_EQ(quantity(AssetIds::Coin), coins);
  EXPECT_EQ(stored().response[0].is_read, 0);  // offered again, never paid twice
}

TEST_F(ServerMessagesTest, ACompositeRewardIsCreditedWithItsAllocationOnceKilledOrCollected) {
  // A Golden Chest (the server draws its members) and coins.
  message({"--title", "جایزه", "--msg", "صندوق طلایی", "--reward", "13:1", "--reward", "6947:50"});
  fetch();
  ASSERT_NE(card(), nullptr);
  MessageHandler* reward = card();
  ASSERT_TRUE(driver->runUntil([&] { return !reward->_rewardDetailsData.response.empty(); }));
  // What the server drew, member by member, plus the coins.
  std::map<int, int> expected, before;
  for (const auto& entry : reward->_rewardDetailsData.response) {
    if (entry.asset_id_is_composite != 0) {
      ASSERT_FALSE(entry.cmp_list.empty());
      for (const auto& member : entry.cmp_list) expected[member.asset_id] += member.to_qty;
    } else {
      expected[entry.asset_id] += entry.qty;
    }
  }
  ASSERT_GE(expected.size(), 3u);
  for (const auto& [id, qty] : expected) before[id] = quantity(id);
  auto paidOnce = [&](const char* when) {
    for (const auto& [id, qty] : expected) {
      EXPECT_EQ(quantity(id), before[id] + qty) << when << ": asset " << id;
      EXPECT_EQ(storedQuantity(id), before[id] + qty) << when << ": stored asset " << id;
    }
  };

  reward->OnAcceptButtonClicked();
  reward->OnAcceptButtonClicked();  // tapped twice
  ASSERT_TRUE(driver->runUntil([&] { return reward->rewardAllocated; }));
  driver->frames(1);
  // Paid and read in the commit after the server's answer, before any collect.
  paidOnce("allocated");
  EXPECT_EQ(stored().response.at(0).is_read, 1);
  ASSERT_TRUE(driver->runUntil([&] { return collect().open(); }, 10));
  EXPECT_EQ(collect().source, "Reward_Message");
  // A kill now, with the members on the popup and the coins in the air.
  const engine::MemoryPrefs killedHere = services.prefs;

  // Collected on: the popup shows what was paid and pays nothing more.
  ASSERT_TRUE(driver->openTheChests());
  std::map<int, int> shown;
  for (const auto& [id, amount] : collect().amounts()) shown[id] += amount;
  for (const auto& [id, qty] : expected) {
    if (id != AssetIds::Coin) {
      EXPECT_EQ(shown[id], qty) << "asset " << id;
    }
  }
  collect().OnCollectButtonClicked();
  ASSERT_TRUE(driver->runUntil([&] { return !collect().open(); }, 10));
  ASSERT_TRUE(driver->runUntil([&] { return !panel().shown(); }, 10));
  paidOnce("collected");
  EXPECT_EQ(served("allocate_event_reward_to_user_by_evnt_usr_his"), 1);

  // The restart after that kill: paid once, read, never shown or allocated again.
  driver.reset();
  services.prefs = killedHere;
  startGame(services);
  login();
  sm().LoadGameAssetData("");
  paidOnce("restarted");
  fetch();
  EXPECT_EQ(card(), nullptr);
  ASSERT_TRUE(driver->runUntil([&] { return !panel().shown(); }, 5));
  EXPECT_FALSE(collect().open());
  driver->tick(1);
  paidOnce("restarted and fetched");
  EXPECT_EQ(served("allocate_event_reward_to_user_by_evnt_usr_his"), 1);
}

// One device of the account: a data folder of its own with a real SQLite store, its own id.
struct Device {
  explicit Device(std::string id, const std::filesystem::path* copyOf = nullptr) {
    if (copyOf) {
      // The folder as a kill leaves it: every file the store and the device keep (the
      // shared-memory index is rebuilt on open).
      for (const auto& e : std::filesystem::recursive_directory_iterator(*copyOf)) {
        const auto to = dir.path() / std::filesystem::relative(e.path(), *copyOf);
        if (e.is_directory())
          std::filesystem::create_directories(to);
        else if (!e.path().string().ends_with("-shm"))
          std::filesystem::copy_file(e.path(), to);
      }
    }
    store = engine::openSqlitePrefs(dir.path());
    services.store = store.get();
    services.dataDir = dir.path();
    services.device.id = std::move(id);
  }
  engine::test_support::TempDir dir;
  std::unique_ptr<engine::PrefsStore> store;
  TestServices services{1, Account::None};
};

struct RewardOnTwoDevicesTest : ServerMessagesTest {
  RewardOnTwoDevicesTest() : profile(inventory().profileData) {}
  // The game on `device`: the account stored on a first start (on a second device as a
  // recovery leaves it: the account's password, another device id), logged in.
  void play(Device& device) {
    startGame(device.services);
    if (!device.store->hasKey(TagsAndPrefs::profileData)) {
      inventory().profileData = profile;
      inventory().SavePlayerProfile();
      refs().firstEntryPopup->Hide();
      driver->tick(0.3);
    }
    login();  // the account's password, the first device's id
    sm().LoadGameAssetData("");
  }
  MessageHandler* rewardCard() {
    fetch();
    MessageHandler* shown = card();
    if (shown && !driver->runUntil([&] { return !shown->_rewardDetailsData.response.empty(); }))
      return nullptr;
    return shown;
  }
  static int storedCoins(engine::PrefsStore& store) {
    for (const auto& e :
         stored::readRecord<InventoryData::RootObject>(store, TagsAndPrefs::inventoryData)
             .value.data)
      if (e.PlayerAsset.id == AssetIds::Coin) return e.Quantity;
    return -1;
  }
  static int storedRead(engine::PrefsStore& store) {
    const auto list =
        stored::readRecord<ServerMessages::RootObject>(store, TagsAndPrefs::serverMessages).value;
    return list.response.size() == 1 ? list.response[0].is_read : -1;
  }

  const ProfileData::RootObject profile;
};

TEST_F(RewardOnTwoDevicesTest, AnAnswerAKillLostPaysOnceAtTheNextStartAndNeverOnTheOtherDevice) {
  message({"--title", "هدیه", "--msg", "سکه برای تو", "--reward", "6947:500"});
  // The second device of the account sees the card first and leaves it for later.
  Device second("test-device-0002");
  play(second);
  ASSERT_NE(rewardCard(), nullptr);
  driver->tick(0.5);
  ASSERT_EQ(storedRead(*second.store), 0);

  // The first device takes it: the allocation reaches the server, and the store as it stands
  // before the answer is handled is what a kill then leaves.
  Device first(services.device.id);
  play(first);
  MessageHandler* reward = rewardCard();
  ASSERT_NE(reward, nullptr);
  const int coins = quantity(AssetIds::Coin);
  const std::string inventory = first.store->getString(TagsAndPrefs::inventoryData);
  reward->OnAcceptButtonClicked();
  first.store->flush();
  Device killed(services.device.id, &first.dir.path());
  ASSERT_TRUE(driver->runUntil([&] { return reward->rewardAllocated; }));
  ASSERT_EQ(served("allocate_event_reward_to_user_by_evnt_usr_his"), 1);
  EXPECT_EQ(killed.store->getString(TagsAndPrefs::inventoryData), inventory);
  EXPECT_EQ(storedRead(*killed.store), 0);

  // The restart: the card again, the server answers this device as before, and it pays once,
  // with the read flag.
  play(killed);
  reward = rewardCard();
  ASSERT_NE(reward, nullptr);
  reward->OnAcceptButtonClicked();
  ASSERT_TRUE(driver->runUntil([&] { return reward->rewardAllocated; }));
  driver->frames(2);
  EXPECT_FALSE(reward->failedToAllocateReward);
  EXPECT_EQ(quantity(AssetIds::Coin), coins + 500);
  EXPECT_EQ(storedCoins(*killed.store), coins + 500);
  EXPECT_EQ(storedRead(*killed.store), 1);
  ASSERT_TRUE(driver->runUntil([&] { return !panel().shown(); }, 10));
  fetch();
  EXPECT_EQ(card(), nullptr);
  ASSERT_TRUE(driver->runUntil([&] { return !panel().shown(); }, 5));
  EXPECT_EQ(storedCoins(*killed.store), coins + 500);

  // The second device asks with its own key: refused, nothing paid, the card stays unread.
  play(second);
  reward = rewardCard();
  ASSERT_NE(reward, nullptr);
  const int secondCoins = quantity(AssetIds::Coin);
  const std::string secondInventory = second.store->getString(TagsAndPrefs::inventoryData);
  reward->OnAcceptButtonClicked();
  ASSERT_TRUE(driver->runUntil([&] { return reward->failedToAllocateReward; }));
  ASSERT_TRUE(driver->runUntil([&] { return !panel().shown(); }, 5));
  EXPECT_EQ(quantity(AssetIds::Coin), secondCoins);
  EXPECT_EQ(second.store->getString(TagsAndPrefs::inventoryData), secondInventory);
  EXPECT_EQ(storedRead(*second.store), 0);
  EXPECT_EQ(served("allocate_event_reward_to_user_by_evnt_usr_his"), 3);
  // Neither the device ids nor the keys made of them are in the log.
  EXPECT_EQ(logged("test-device-000"), 0);
  EXPECT_EQ(logged(R"("allocation_key":"***")"), 3);
}

// A data folder copied while the card waits holds the same device id: asked with a key of that
// id alone, the copy would be answered as the first ask and pay a second time.
TEST_F(RewardOnTwoDevicesTest, ACopyOfTheFolderFromBeforeTheAskIsRefusedAndPaysNothing) {
  message({"--title", "هدیه", "--msg", "سکه برای تو", "--reward", "6947:500"});
  Device first(services.device.id);
  play(first);
  MessageHandler* reward = rewardCard();
  ASSERT_NE(reward, nullptr);
  first.store->flush();
  Device copy(services.device.id, &first.dir.path());
  ASSERT_EQ(storedRead(*copy.store), 0);

  const int coins = quantity(AssetIds::Coin);
  reward->OnAcceptButtonClicked();
  ASSERT_TRUE(driver->runUntil([&] { return reward->rewardAllocated; }));
  driver->frames(2);
  EXPECT_EQ(storedCoins(*first.store), coins + 500);
  EXPECT_EQ(storedRead(*first.store), 1);
  // Paid and read: nothing of the ask is kept.
  EXPECT_EQ(first.store->getString(TagsAndPrefs::RewardAllocationNonces), "{}");

  play(copy);
  reward = rewardCard();
  ASSERT_NE(reward, nullptr);
  const int copyCoins = quantity(AssetIds::Coin);
  const std::string copyInventory = copy.store->getString(TagsAndPrefs::inventoryData);
  reward->OnAcceptButtonClicked();
  ASSERT_TRUE(
      driver->runUntil([&] { return reward->rewardAllocated || reward->failedToAllocateReward; }));
  driver->frames(2);
  EXPECT_TRUE(reward->failedToAllocateReward);
  EXPECT_EQ(quantity(AssetIds::Coin), copyCoins);
  EXPECT_EQ(copy.store->getString(TagsAndPrefs::inventoryData), copyInventory);
  EXPECT_EQ(storedRead(*copy.store), 0);
  EXPECT_EQ(served("allocate_event_reward_to_user_by_evnt_usr_his"), 2);
}

// A full disk when the key's random part is to be kept: an ask whose answer could never be
// asked for again does not go; the card comes again and pays once the disk has room.
TEST_F(ServerMessagesTest, AnAskWhoseKeyCannotBeKeptDoesNotGoAndComesAgain) {
  message({"--title", "هدیه", "--msg", "سکه", "--reward", "6947:500"});
  const int coins = quantity(AssetIds::Coin);
  fetch();
  MessageHandler* reward = card();
  ASSERT_NE(reward, nullptr);
  ASSERT_TRUE(driver->runUntil([&] { return !reward->_rewardDetailsData.response.empty(); }));
  services.prefs.refuseGroups(true);
  reward->OnAcceptButtonClicked();
  ASSERT_TRUE(driver->runUntil([&] { return reward->failedToAllocateReward; }));
  services.prefs.refuseGroups(false);
  ASSERT_TRUE(driver->runUntil([&] { return !panel().shown(); }, 5));
  EXPECT_EQ(served("allocate_event_reward_to_user_by_evnt_usr_his"), 0);
  EXPECT_EQ(quantity(AssetIds::Coin), coins);
  EXPECT_EQ(stored().response.at(0).is_read, 0);
  EXPECT_EQ(logged("could not be kept"), 1);

  fetch();
  reward = card();
  ASSERT_NE(reward, nullptr);
  ASSERT_TRUE(driver->runUntil([&] { return !reward->_rewardDetailsData.response.empty(); }));
  reward->OnAcceptButtonClicked();
  ASSERT_TRUE(driver->runUntil([&] { return reward->rewardAllocated; }));
  driver->frames(2);
  EXPECT_EQ(storedQuantity(AssetIds::Coin), coins + 500);
  EXPECT_EQ(stored().response.at(0).is_read, 1);
  EXPECT_EQ(served("allocate_event_reward_to_user_by_evnt_usr_his"), 1);
}

TEST_F(ServerMessagesTest, ADeviceWithoutAnIdAllocatesWithoutAKeyAsBefore) {
  message({"--title", "هدیه", "--msg", "سکه", "--reward", "6947:500"});
  services.device.id.clear();  // the token is held already
  const int coins = quantity(AssetIds::Coin);
  fetch();
  MessageHandler* reward = card();
  ASSERT_NE(reward, nullptr);
  ASSERT_TRUE(driver->runUntil([&] { return !reward->_rewardDetailsData.response.empty(); }));
  reward->OnAcceptButtonClicked();
  ASSERT_TRUE(driver->runUntil([&] { return reward->rewardAllocated; }));
  driver->frames(2);
  EXPECT_EQ(quantity(AssetIds::Coin), coins + 500);
  EXPECT_EQ(logged("the reward goes without its allocation key"), 1);
  EXPECT_EQ(logged("allocation_key\""), 0);
}

TEST_F(ServerMessagesTest, AMachineRewardUpgradesAndATestMessageSendsNoAnalytics) {
  ItemManager::Increase(AssetFinder::FindPlayerItemByID(AssetIds::MagicMachineLvl2)->PlayerAsset, 1,
                        ItemManager::kTestSource);
  message({"--title", "ارتقا", "--msg", "رادیو <size=0>without__analytics", "--reward",
           std::to_string(AssetIds::MagicMachineLvl3) + ":1", "--reward", "6947:5"});
  fetch();
  ASSERT_NE(card(), nullptr);
  MessageHandler* reward = card();
  ASSERT_TRUE(driver->runUntil([&] { return !reward->_rewardDetailsData.response.empty(); }));
  services.analytics.events.clear();
  reward->OnAcceptButtonClicked();
  ASSERT_TRUE(waitLogged("Give Magic machine to user : Magic Machine LV3"));
  EXPECT_EQ(quantity(AssetIds::MagicMachineLvl3), 1);
  EXPECT_EQ(quantity(AssetIds::MagicMachineLvl2), 0);
  ASSERT_TRUE(driver->runUntil([&] { return !panel().shown(); }, 10));
  // The machine moves under its own label; the coins of a test message report nothing.
  for (const auto& e : services.analytics.events) {
    if (e.kind == "resource") {
      EXPECT_NE(e.ids.at(0), "Coin");
    }
  }
  EXPECT_EQ(quantity(AssetIds::Coin), 5);  // the upgrade's ledger post carried them
}

TEST_F(ServerMessagesTest, AFailedFetchShowsNothing) {
  message({"--title", "خبر", "--msg", "متن"});
  gameServer.stop();
  sm().GetUserMessages();
  ASSERT_TRUE(driver->runUntil([&] { return logged("get_user_msg_info_by_user_id") > 0; }));
  driver->tick(0.5);
  EXPECT_FALSE(inventory().playerHasMessage);
  EXPECT_FALSE(panel().shown());
}

TEST_F(ServerMessagesTest, AVoucherPaysOnceAndTheServersRefusalsAreShown) {
  admin({"create-voucher", "--code", "GIFT-1", "--prize", "6947:100", "--prize", "6948:2"});
  admin({"create-voucher", "--code", "OLD", "--prize", "6947:1", "--days", "0"});
  // (The bazaar's box and button are driven by the headless program run.)
  const int coins = quantity(AssetIds::Coin), tickets = quantity(AssetIds::Ticket);
  driver->game().mainMenu().ShowShopPanel();
  sm().ClaimVoucher("gift1");
  EXPECT_TRUE(refs().loadingAndErrorPopups->loadingShown()) << "the bazaar waits on the server";
  ASSERT_TRUE(driver->runUntil([&] { return collect().open(); }));
  EXPECT_FALSE(refs().loadingAndErrorPopups->loadingShown());
  EXPECT_EQ(collect().source, "Voucher");
  EXPECT_EQ(sm().attemptToClaimVoucher, 0);
  EXPECT_FALSE(driver->game().mainMenu().shopPanelOpen());
  // The code is spent on the server: the prizes are stored before any collect
  // (a kill now keeps them), and collect adds nothing more.
  EXPECT_EQ(storedQuantity(AssetIds::Coin), coins + 100);
  EXPECT_EQ(storedQuantity(AssetIds::Ticket), tickets + 2);
  ASSERT_TRUE(driver->runUntil([&] { return collect().collectUsable(); }));
  collect().OnCollectButtonClicked();
  ASSERT_TRUE(driver->runUntil([&] { return !collect().open(); }));
  EXPECT_EQ(quantity(AssetIds::Coin), coins + 100);
  EXPECT_EQ(quantity(AssetIds::Ticket), tickets + 2);

  struct Refusal {
    const char* code;
    const char* shown;
  } refusals[] = {{"GIFT1", "این کد قبلا توسط شما\\n استفاده شده"},
                  {"OLD", "تاریخ استفاده از کد وارد شده \\n گذشته است"}};
  // The second code's day is over (the admin dates it by the wall clock).
  *serverNow = server::systemNow() + 2 * 86400;
  login();
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.code);
    sm().ClaimVoucher(r.code);
    ASSERT_TRUE(waitLogged(std::string("Error box => ") + r.shown));
  }
  EXPECT_EQ(sm().attemptToClaimVoucher, 2);
  sm().ClaimVoucher("NOPE");  // not found: nothing is shown
  ASSERT_TRUE(waitLogged("voucher not found"));
  EXPECT_EQ(logged("Error box => "), 2);
  // Two more, then the sixth is refused here, without a request.
  sm().ClaimVoucher("NOPE");
  sm().ClaimVoucher("NOPE");
  ASSERT_TRUE(driver->runUntil([&] { return served("assign_ticket_reward") == 6; }));
  sm().ClaimVoucher("GIFT1");
  EXPECT_TRUE(logged("Error box => کد را بیشتر از پنج مرتبه"));
  driver->tick(0.5);
  EXPECT_EQ(served("assign_ticket_reward"), 6);
}

}  // namespace
}  // namespace kalvor
