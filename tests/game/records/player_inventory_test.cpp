/*
 * Checks how player records are loaded, repaired, saved and looked up. Stored text goes in through
 * the prefs, PlayerInventory's load calls parse it into public members, and the tests read those
 * members, the text saved again and AssetFinder's answers. AssetFinder has no data of its own: it
 * searches the inventory that PlayerInventory::refrence points to, so one must be alive for it to
 * find anything. The on-disk tests open a real SQLite store in a temporary directory, and register
 * it as a service before creating an inventory.
 */
#include "game/records/player_inventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/temp_dir.h"
#include "game/core/handy_logger.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/records_fixture.h"

namespace kalvor {
namespace {

using test_support::RecordsTest;

// The order matters: the first test compares by position, and others use index 1 for Coin and
// index 2 for Ticket. There are 21 entries, the size expected throughout.
const std::vector<std::pair<std::string, int>> kDefaultItems = {
    {"Star", 6946},
    {"Coin", 6947},
    {"Ticket", 6948},
    {"Normal Dice", 6951},
    {"Golden Dice", 6952},
    {"Golden Pin", 6953},
    {"Total Rolled Dice", 5031},
    {"Total Rolled Dice Number", 5027},
    {"GoldenDiceUsed", 5028},
    {"GoldenPinUsed", 5029},
    {"TicketUsed", 5030},
    {"Recruitee", 460546},
    {"Magic Machine", 5035},
    {"Magic Machine LV2", 460276},
    {"Magic Machine LV3", 460310},
    {"Magic Machine LV4", 460375},
    {"Wooden Chest", 11},
    {"Silver Chest", 12},
    {"Golden Chest", 13},
    {"Royal Chest", 14},
    {"Legendary Chest", 15},
};
// The machines and chests, which have is_composite set to 1; the other items have 0.
const std::set<int> kCompositeIds = {5035, 460276, 460310, 460375, 11, 12, 13, 14, 15};

using PlayerInventoryTest = RecordsTest;

TEST_F(PlayerInventoryTest, FirstStartHasTheDefaultInventoryAndStoresNothing) {
  const auto& data = inventory->inventoryData.data;
  // Stops on a wrong size, because the loop uses one index for both lists.
  ASSERT_EQ(data.size(), kDefaultItems.size());
  for (size_t i = 0; i < data.size(); ++i) {
    const auto& asset = data[i].PlayerAsset;
    SCOPED_TRACE(kDefaultItems[i].first);
    EXPECT_EQ(asset.name, kDefaultItems[i].first);
    EXPECT_EQ(asset.id, kDefaultItems[i].second);
    EXPECT_EQ(asset.is_composite, kCompositeIds.count(asset.id) ? 1 : 0);
    EXPECT_EQ(asset.local_name, std::nullopt);
    EXPECT_EQ(asset.enable + asset.main_type + asset.file_id, 0);
    EXPECT_EQ(data[i].Quantity, 0);
  }
  // Default contents exist only in memory until the first save, so a missing key still means that
  // nothing was ever stored.
  EXPECT_FALSE(prefs().hasKey(TagsAndPrefs::inventoryData));
  EXPECT_FALSE(prefs().hasKey(TagsAndPrefs::UnbalancedData));
}

TEST_F(PlayerInventoryTest, StoredInventoryKeepsKeyOrderAndNulls) {
  inventory->SavePlayerInventory();
  const std::string text = prefs().getString(TagsAndPrefs::inventoryData);
  // rfind with position 0 can match only at the very start, so a result of 0 means the text begins
  // with this. Absent local names are written as null and not left out.
  EXPECT_EQ(text.rfind(R"({"data":[{"PlayerAsset":{"id":6946,"name":"Star","local_name":null,)"
                       R"("enable":0,"main_type":0,"file_id":0,"is_composite":0},"Quantity":0},)",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find(R"({"id":11,"name":"Wooden Chest","local_name":null,"enable":0,)"
                      R"("main_type":0,"file_id":0,"is_composite":1})"),
            std::string::npos);
}

// An older build's inventory: the first eleven items and the machine and chests it knew.
std::string olderBuildInventory() {
  // Takes four of the 21 default entries away, leaving 17. Coin keeps index 1 because the removed
  // ones all come after it.
  auto inventory = PlayerInventory::DefaultInventory();
  std::erase_if(inventory.data, [](const InventoryData::Data& e) {
    const int id = e.PlayerAsset.id;
    return id == 460546 || id == 460276 || id == 460310 || id == 460375;
  });
  inventory.data[1].Quantity = 420;  // coins
  return engine::toJsonText(inventory);
}

TEST_F(PlayerInventoryTest, OlderInventoryGainsTheFourLaterEntriesOnce) {
  prefs().setString(TagsAndPrefs::inventoryData, olderBuildInventory());
  engine::log::Capture log;
  inventory->LoadPlayerInventory();
  EXPECT_FALSE(log.contains("lacked")) << "an upgrade is not a repair";
  auto& data = inventory->inventoryData.data;
  ASSERT_EQ(data.size(), 21u);
  EXPECT_EQ(data[1].Quantity, 420);
  // Name and expected is_composite, in the order in which they are appended.
  const std::vector<std::pair<std::string, int>> appended = {{"Recruitee", 0},
                                                             {"Magic Machine LV2", 1},
                                                             {"Magic Machine LV3", 1},
                                                             {"Magic Machine LV4", 1}};
  for (size_t i = 0; i < appended.size(); ++i) {
    // The 17 stored entries keep their places, so the new ones sit at 17 to 20, not at their
    // positions in the default list.
    EXPECT_EQ(data[17 + i].PlayerAsset.name, appended[i].first);
    EXPECT_EQ(data[17 + i].PlayerAsset.is_composite, appended[i].second);
    EXPECT_EQ(data[17 + i].Quantity, 0);
  }

  // A save and a reload show that the added entries are recognised next time and not appended
  // again.
  inventory->SavePlayerInventory();
  restart();
  EXPECT_EQ(inventory->inventoryData.data.size(), 21u);
}

// A complete inventory must pass through loading without a single changed byte, including a local
// name outside ASCII.
TEST_F(PlayerInventoryTest, CurrentInventoryLoadsUnchanged) {
  auto stored = PlayerInventory::DefaultInventory();
  stored.data[2].PlayerAsset.local_name = "بلیت";
  stored.data[2].Quantity = 3;
  const std::string text = engine::toJsonText(stored);
  prefs().setString(TagsAndPrefs::inventoryData, text);
  inventory->LoadPlayerInventory();
  EXPECT_EQ(engine::toJsonText(inventory->inventoryData), text);
}

TEST_F(PlayerInventoryTest, InventoryMissingItemsIsCompleted) {
  // Item lookups must never come back empty for an item name.
  prefs().setString(TagsAndPrefs::inventoryData,
                    R"({"data":[{"PlayerAsset":{"id":6947,"name":"Coin"},"Quantity":7},)"
                    R"({"PlayerAsset":{"id":460546,"name":"Recruitee"},"Quantity":0}]})");
  inventory->LoadPlayerInventory();
  // The 2 stored entries stay and the 19 missing ones are added. The stored coin keeps its 7 and
  // is not replaced by a default.
  EXPECT_EQ(inventory->inventoryData.data.size(), 21u);
  EXPECT_EQ(AssetFinder::FindPlayerItemByName("Coin")->Quantity, 7);
  for (const auto& [name, id] : kDefaultItems) {
    ASSERT_NE(AssetFinder::FindPlayerItemByName(name), nullptr) << name;
    EXPECT_EQ(AssetFinder::FindPlayerItemByName(name)->PlayerAsset.id, id);
  }
}

// A stored entry is its item's by id: one with the right id but no name, a null
// name or another name keeps its balance and gets no twin at 0.
struct NamelessCase {
  const char* name;
  // JSON text, pasted into the stored inventory as it is.
  const char* coinAsset;  // the stored PlayerAsset of the coin entry
};
// GoogleTest calls this to print a parameter. Without it the raw bytes would be printed, and those
// are pointer values that can differ from run to run.
[[maybe_unused]] void PrintTo(const NamelessCase& c, std::ostream* os) { *os << c.name; }

class InventoryEntryById : public RecordsTest,
                           public ::testing::WithParamInterface<NamelessCase> {};

// The load has to match the entry by id and correct its name. Matching by name would miss it and
// append a second coin at 0, and the two lookups would then read different balances.
TEST_P(InventoryEntryById, KeepsOneEntryThatBothLookupsRead) {
  const std::string coin = GetParam().coinAsset;
  prefs().setString(TagsAndPrefs::inventoryData,
                    R"({"data":[{"PlayerAsset":)" + coin + R"(,"Quantity":7},)" +
                        R"({"PlayerAsset":{"id":460546,"name":"Recruitee"},"Quantity":0}]})");
  engine::log::Capture log;
  inventory->LoadPlayerInventory();
  EXPECT_EQ(inventory->inventoryData.data.size(), 21u);
  const auto coins =
      std::count_if(inventory->inventoryData.data.begin(), inventory->inventoryData.data.end(),
                    [](const InventoryData::Data& e) { return e.PlayerAsset.id == 6947; });
  EXPECT_EQ(coins, 1);
  ASSERT_NE(AssetFinder::FindPlayerItemByName("Coin"), nullptr);
  // Compares pointers, so both lookups must reach the very same entry, not two with equal
  // contents.
  EXPECT_EQ(AssetFinder::FindPlayerItemByName("Coin"), AssetFinder::FindPlayerItemByID(6947));
  EXPECT_EQ(AssetFinder::FindPlayerItemByName("Coin")->Quantity, 7);
  EXPECT_TRUE(log.contains("Stored inventory entry of asset 6947 was named"));
  // The repaired name is what the next save stores.
  ItemManager::Increase(AssetFinder::FindPlayerItemByID(6947)->PlayerAsset, 1, "Test");
  restart();
  EXPECT_EQ(AssetFinder::FindPlayerItemByName("Coin")->Quantity, 8);
}

// A null name, a missing name key and a name that differs only in case all count as a wrong name.
INSTANTIATE_TEST_SUITE_P(Cases, InventoryEntryById,
                         ::testing::Values(NamelessCase{"NullName", R"({"id":6947,"name":null})"},
                                           NamelessCase{"NoNameKey", R"({"id":6947})"},
                                           NamelessCase{"OtherName",
                                                        R"({"id":6947,"name":"coin"})"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Found by the records fuzzer: "Golden Chest" stored under the Royal Chest's id
// next to the Royal Chest's own entry. Renaming by id must not leave the
// Golden Chest without an entry, which callers would use unchecked.
TEST_F(PlayerInventoryTest, RenamingByIdLeavesNoItemWithoutAnEntry) {
  // The first entry has id 14 and so becomes a Royal Chest with 2. That takes away the only entry
  // named Golden Chest, so the check for missing items has to run after the renaming and add one
  // with id 13.
  prefs().setString(TagsAndPrefs::inventoryData,
                    R"({"data":[{"PlayerAsset":{"id":14,"name":"Golden Chest"},"Quantity":2},)"
                    R"({"PlayerAsset":{"id":14,"name":"Royal Chest"},"Quantity":1},)"
                    R"({"PlayerAsset":{"id":460546,"name":"Recruitee"},"Quantity":0}]})");
  inventory->LoadPlayerInventory();
  for (const auto& [name, id] : kDefaultItems) {
    ASSERT_NE(AssetFinder::FindPlayerItemByName(name), nullptr) << name;
    EXPECT_NE(AssetFinder::FindPlayerItemByID(id), nullptr) << name;
  }
  // Two entries now share the name and id; lookups take the first, which holds 2, and not the
  // second with 1.
  EXPECT_EQ(AssetFinder::FindPlayerItemByName("Royal Chest")->Quantity, 2);
  EXPECT_EQ(AssetFinder::FindPlayerItemByName("Golden Chest")->PlayerAsset.id, 13);
}

struct UnreadableCase {
  // The key whose text is damaged; the backup key is this plus ".unreadable".
  std::string key;
  std::string text;
};

class UnreadableRecordTest : public RecordsTest,
                             public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableRecordTest, IsKeptUnderABackupKeyAndSurvivesTheNextSave) {
  const auto& c = GetParam();
  prefs().setString(c.key, c.text);
  engine::log::Capture log;
  // Both loads run for each case, because the damaged key may belong to the inventory, the ledger
  // or the profile.
  inventory->LoadPlayerInventory();
  inventory->LoadPlayerProfile();

  EXPECT_EQ(prefs().getString(c.key + ".unreadable"), c.text);
  EXPECT_TRUE(log.contains("\"" + c.key + "\" does not parse"));
  // An unreadable inventory is replaced by the defaults, and damage to another record leaves the
  // inventory complete as well.
  EXPECT_EQ(inventory->inventoryData.data.size(), 21u);

  // These saves write good text over the damaged key. From then on the backup is the only copy of
  // the old text, so it must not be touched.
  ItemManager::Increase(AssetFinder::FindPlayerItemByName("Coin")->PlayerAsset, 5, "Map");
  inventory->SavePlayerProfile();
  inventory->LoadPlayerInventory();
  EXPECT_EQ(prefs().getString(c.key + ".unreadable"), c.text);
  EXPECT_EQ(AssetFinder::FindPlayerItemByName("Coin")->Quantity, 5);
}

// The second case is valid JSON of the wrong shape, with an object where the list belongs: parsing
// means fitting the record, not just being JSON. The others are cut short.
INSTANTIATE_TEST_SUITE_P(
    Records, UnreadableRecordTest,
    ::testing::Values(UnreadableCase{"inventoryData", R"({"data":[{"PlayerAsset":)"},
                      UnreadableCase{"inventoryData", R"({"data":{"Quantity":"many"}})"},
                      UnreadableCase{"UnbalancedData", "[1,2"},
                      UnreadableCase{"profileData", R"({"response":{"password":"p4ss")"}));

TEST_F(PlayerInventoryTest, UnreadableProfileStaysOutOfTheLog) {
  // The log masks password fields by itself, but not the user name, which the
  // parser quotes in its error ("last read: ...") for a string cut short.
  const std::string text = R"({"response":{"password":"hunter22","username":"u1-quiet)";
  prefs().setString(TagsAndPrefs::profileData, text);
  engine::log::Capture log;
  inventory->LoadPlayerProfile();
  // Without a line in the log the loop below would pass without checking anything.
  ASSERT_FALSE(log.lines().empty());
  for (const auto& line : log.lines()) {
    for (const char* secret : {"hunter22", "u1-quiet", "last read"}) {
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
  }
  // The load falls back to an empty profile and takes over nothing from the part that could be
  // read.
  EXPECT_EQ(inventory->profileData.response.username, "");
  EXPECT_EQ(prefs().getString("profileData.unreadable"), text);
}

TEST_F(PlayerInventoryTest, ASecondDifferentUnreadableTextGetsItsOwnBackup) {
  prefs().setString(TagsAndPrefs::inventoryData, "first{");
  inventory->LoadPlayerInventory();
  inventory->LoadPlayerInventory();  // the same text again: no second copy
  EXPECT_FALSE(prefs().hasKey("inventoryData.unreadable.2"));
  // A different damaged text must not replace the first backup, so it goes to the next numbered
  // key.
  prefs().setString(TagsAndPrefs::inventoryData, "second{");
  inventory->LoadPlayerInventory();
  EXPECT_EQ(prefs().getString("inventoryData.unreadable"), "first{");
  EXPECT_EQ(prefs().getString("inventoryData.unreadable.2"), "second{");
}

// An empty text and a JSON null both mean an empty ledger; neither counts as damage to the
// ledger's contents.
TEST_F(PlayerInventoryTest, LedgerTextNullOrAbsentLoadsEmpty) {
  for (const char* text : {"", "null"}) {
    prefs().setString(TagsAndPrefs::UnbalancedData, text);
    auto& ledger = inventory->LoadUnbalancedData();
    EXPECT_TRUE(ledger.data.empty()) << text;
    EXPECT_EQ(ledger.next_service, std::nullopt);
    EXPECT_EQ(ledger.user_id, 0);
    // LoadUnbalancedData returns the member itself, so changes through the result change the
    // inventory's ledger.
    EXPECT_EQ(&ledger, &inventory->unbalancedData);
  }
}

TEST_F(PlayerInventoryTest, EmptyLedgerNeverOverwritesAStoredOne) {
  const std::string stored =
      R"({"data":[{"user_id":9,"asset_id":6947,"qty":40,"qty_used":2}],"next_service":[],"user_id":9})";
  prefs().setString(TagsAndPrefs::UnbalancedData, stored);
  // Empties the ledger in memory only, the state in which a save could wipe out the stored
  // entries.
  inventory->unbalancedData = {};
  // Both calls have to leave the stored ledger alone while the one in memory is empty.
  inventory->SaveUnbalancedData();
  inventory->SavePlayerInventory();
  EXPECT_EQ(prefs().getString(TagsAndPrefs::UnbalancedData), stored);
  // The empty list in next_service must come back as a list; it is not the same as null.
  EXPECT_EQ(engine::toJsonText(inventory->LoadUnbalancedData()), stored);
}

TEST_F(PlayerInventoryTest, ChangesBeforeTheLedgerLoadKeepItsStoredEntries) {
  prefs().setString(TagsAndPrefs::UnbalancedData,
                    R"({"data":[{"user_id":0,"asset_id":6948,"qty":2,"qty_used":0}],)"
                    R"("next_service":null,"user_id":0})");
  restart();
  // No explicit LoadUnbalancedData comes before this change. The stored ticket entry must still be
  // taken in first, or saving a ledger with just the coin would lose it.
  ItemManager::Increase(AssetFinder::FindPlayerItemByName("Coin")->PlayerAsset, 10, "Map");
  const auto ledger = storedJson(TagsAndPrefs::UnbalancedData);
  ASSERT_EQ(ledger["data"].size(), 2u);
  // Stored entries keep their place and the new one is appended.
  EXPECT_EQ(ledger["data"][0]["asset_id"], 6948);
  EXPECT_EQ(ledger["data"][1]["asset_id"], 6947);
}

TEST_F(PlayerInventoryTest, FreshProfileHasAnEmptyUserNameAndNoReferralCode) {
  inventory->LoadPlayerProfile();
  EXPECT_EQ(inventory->profileData.response.username, "");
  EXPECT_EQ(inventory->profileData.response.ref_code, std::nullopt);
  inventory->SavePlayerProfile();
  // The user name is an empty string while the other absent texts are null, so the two must not be
  // treated alike in the record.
  EXPECT_EQ(prefs().getString(TagsAndPrefs::profileData),
            R"({"response":{"user_id":0,"username":"","password":null,"name":null,"email":null,)"
            R"("mobile":null,"birth_date":null,"regdate":null,"regtime":null,)"
            R"("last_login_date_time":null,"gender":0,"is_login":0,"ref_code":null,)"
            R"("agent_ref_code":null,"status":0,"is_complete":0,"tutorial_level":0}})");
}

// Saving a received profile puts the device identifier in place of the password the server sent;
// the other fields are taken as they come.
TEST_F(PlayerInventoryTest, NewAccountProfileTakesTheDeviceIdentifierAsPassword) {
  device.id = "device-7f3a";
  ProfileData::RootObject created;
  created.response.user_id = 812;
  created.response.username = "u812";
  created.response.ref_code = "K7Q2";
  created.response.password = "from-server";
  inventory->SavePlayerProfile(created);
  EXPECT_EQ(inventory->profileData.response.password, "device-7f3a");
  // Reads the profile back from the store, showing that the replaced password was saved and not
  // just set in memory.
  restart();
  inventory->LoadPlayerProfile();
  EXPECT_EQ(inventory->profileData.response.user_id, 812);
  EXPECT_EQ(inventory->profileData.response.password, "device-7f3a");
  EXPECT_EQ(inventory->profileData.response.ref_code, "K7Q2");
}

TEST_F(PlayerInventoryTest, NewAccountIsKeptWhenTheDeviceHasNoIdentifier) {
  // Two ways to have no identifier: a bridge that returns an empty one, and no bridge at all.
  for (engine::DeviceBridge* bridge :
       {static_cast<engine::DeviceBridge*>(&device), static_cast<engine::DeviceBridge*>(nullptr)}) {
    device.id.clear();
    // Starts from the current services so that the prefs stay registered and only the device
    // changes.
    auto services = platform();
    services.device = bridge;
    setPlatform(services);
    engine::log::Capture log;
    ProfileData::RootObject created;
    created.response.user_id = 813;
    created.response.password = "from-server";
    inventory->SavePlayerProfile(created);
    EXPECT_TRUE(log.contains("no device identifier")) << (bridge ? "empty id" : "no bridge");
    // The account must be stored even so; losing it would be worse than keeping it without a
    // password.
    EXPECT_EQ(storedJson(TagsAndPrefs::profileData)["response"]["user_id"], 813);
    // The server's password is dropped here too and nothing takes its place.
    EXPECT_EQ(inventory->profileData.response.password, "");
  }
}

// Writes the profile through a store that treats it as plain, as a build without encryption did.
void storePlainProfile(const std::filesystem::path& dir, const std::string& text) {
  auto store = engine::openSqlitePrefs(dir);
  store->setString(TagsAndPrefs::profileData, text);
}

// Joins the raw bytes of each regular file below the directory, so text left in SQLite's journal
// files is found as well as text in the database.
std::string filesUnder(const std::filesystem::path& dir) {
  std::string bytes;
  for (const auto& file : std::filesystem::recursive_directory_iterator(dir)) {
    if (!file.is_regular_file()) continue;
    std::ifstream in(file.path(), std::ios::binary);
    bytes.append(std::istreambuf_iterator<char>(in), {});
  }
  return bytes;
}

TEST(PlayerInventoryOnDisk, ProfileIsEncryptedAtRest) {
  engine::test_support::TempDir dir;
  engine::RecordingDevice device;
  // Unusual strings, so that a match in the raw bytes can only come from the saved profile.
  device.id = "secret-device-id-93";
  {
    auto store = engine::openSqlitePrefs(dir.path());
    engine::Services services;
    services.prefs = store.get();
    services.device = &device;
    setPlatform(services);
    PlayerInventory inventory;
    ProfileData::RootObject created;
    created.response.username = "plainname42";
    inventory.SavePlayerProfile(created);
    // Pushes pending writes out before the block ends and closes the store; only then are the
    // files read.
    store->flush();
  }
  const std::string bytes = filesUnder(dir.path());
  EXPECT_EQ(bytes.find("secret-device-id-93"), std::string::npos);
  EXPECT_EQ(bytes.find("plainname42"), std::string::npos);

  // No device is registered this time, so the profile must be readable without the identifier that
  // was stored in it.
  auto store = engine::openSqlitePrefs(dir.path());
  engine::Services services;
  services.prefs = store.get();
  setPlatform(services);
  {
    PlayerInventory inventory;
    inventory.LoadPlayerProfile();
    EXPECT_EQ(inventory.profileData.response.password, "secret-device-id-93");
  }
  setPlatform(engine::Services{});
}

TEST(PlayerInventoryOnDisk, PlainProfileOfAnEarlierBuildIsReadAndEncryptedAtTheNextSave) {
  engine::test_support::TempDir dir;
  storePlainProfile(
      dir.path(), R"({"response":{"user_id":77,"username":"oldplainuser","password":"oldpw-5521",)"
                  R"("ref_code":"R77"}})");
  // Proves that the search finds the plain password while it is there. Without this, not finding
  // it at the end would mean little.
  ASSERT_NE(filesUnder(dir.path()).find("oldpw-5521"), std::string::npos);
  {
    auto store = engine::openSqlitePrefs(dir.path());
    engine::Services services;
    services.prefs = store.get();
    setPlatform(services);
    PlayerInventory inventory;
    inventory.LoadPlayerProfile();
    // A plain text is recognised and read as it is; encryption comes with the next save.
    EXPECT_EQ(inventory.profileData.response.user_id, 77);
    EXPECT_EQ(inventory.profileData.response.password, "oldpw-5521");
    EXPECT_EQ(inventory.profileData.response.ref_code, "R77");
    inventory.profileData.response.name = "سارا";
    // Saves the profile held in memory. Unlike the call that takes a received profile, it keeps
    // the password that was loaded.
    inventory.SavePlayerProfile();
    store->flush();
  }
  setPlatform(engine::Services{});
  const std::string bytes = filesUnder(dir.path());
  // The search covers whole files, so remains of the old row in unused pages or a journal would
  // fail it too. Overwriting the value alone would not be enough.
  EXPECT_EQ(bytes.find("oldpw-5521"), std::string::npos);
  EXPECT_EQ(bytes.find("oldplainuser"), std::string::npos);
}

ServerMessages::Response message(int id, std::string title) {
  ServerMessages::Response m;
  m.id = id;
  m.title = std::move(title);
  return m;
}

std::vector<int> ids(const ServerMessages::RootObject& root) {
  std::vector<int> out;
  for (const auto& m : root.response) out.push_back(m.id);
  return out;
}

// Stored 2 and 3 stay in front. Of the received 1 and 2 only 1 is new, so the result is 2, 3, 1.
TEST_F(PlayerInventoryTest, ReceivedMessagesAreMergedAfterTheStoredOnes) {
  ServerMessages::RootObject stored;
  stored.response = {message(2, "stored two"), message(3, "stored three")};
  prefs().setString(TagsAndPrefs::serverMessages, engine::toJsonText(stored));
  ServerMessages::RootObject received;
  received.response = {message(1, "one"), message(2, "received two")};

  inventory->SaveServerMessages(engine::toJsonText(received));

  EXPECT_TRUE(inventory->playerHasMessage);
  EXPECT_EQ(ids(inventory->serverMessages), (std::vector<int>{2, 3, 1}));
  // For an id on both sides the stored message wins.
  EXPECT_EQ(inventory->serverMessages.response[0].title, "stored two");
  // The merged list must be in the store as well as in memory.
  auto reread = engine::parseRecord<ServerMessages::RootObject>(
      prefs().getString(TagsAndPrefs::serverMessages));
  ASSERT_TRUE(reread);
  EXPECT_EQ(ids(*reread), (std::vector<int>{2, 3, 1}));
}

// Messages are written by other rules than the inventory: a null text is left out, not written as
// null. Numbers that were not received appear as 0, and the unknown key "extra" is dropped.
TEST_F(PlayerInventoryTest, MessagesLeaveNullsOut) {
  inventory->SaveServerMessages(
      R"({"response":[{"id":5,"title":null,"msg":"سلام","is_read":0,"action":"none","extra":1}]})");
  EXPECT_EQ(prefs().getString(TagsAndPrefs::serverMessages),
            R"({"response":[{"id":5,"user_id":0,"msg":"سلام","user_reg":0,"is_read":0,)"
            R"("file_id":0,"show_frame":0,"action":"none","frame_file_id":0}]})");
}

TEST_F(PlayerInventoryTest, ArchivingStoresTheCurrentMessages) {
  inventory->SaveServerMessages(R"({"response":[{"id":1},{"id":2}]})");
  // Changes memory only; ArchiveServerMessages is what writes it.
  inventory->serverMessages.response[1].is_read = 1;
  // Cleared by hand so the check below shows that archiving sets it again.
  inventory->playerHasMessage = false;
  inventory->ArchiveServerMessages();
  EXPECT_TRUE(inventory->playerHasMessage);
  EXPECT_EQ(storedJson(TagsAndPrefs::serverMessages)["response"][1]["is_read"], 1);
}

TEST_F(PlayerInventoryTest, OfflineCatalogueIsTheInventoryAssets) {
  engine::log::Capture log;
  // With an empty reply the catalogue is built from the inventory's assets, so asset lookups work
  // offline.
  inventory->LoadGameAssetData("");
  EXPECT_TRUE(log.contains("Loading Game Asset Data : "));
  // It is the developers' debug line: their switch silences it.
  HandyLogger::Reference().ShowLog = false;
  engine::log::Capture quiet;
  inventory->LoadGameAssetData("");
  // The logger is shared by the whole process, so the switch goes back on before any check can end
  // the test early.
  HandyLogger::Reference().ShowLog = true;
  EXPECT_FALSE(quiet.contains("Loading Game Asset Data : "));
  ASSERT_EQ(inventory->gameAssetData.response.size(), 21u);
  for (const auto& [name, id] : kDefaultItems) {
    const auto* asset = AssetFinder::FindAssetByName(name);
    ASSERT_NE(asset, nullptr) << name;
    EXPECT_EQ(asset->id, id);
    // Both lookups must return the same catalogue element.
    EXPECT_EQ(AssetFinder::FindAssetByID(id), asset);
  }
}

TEST_F(PlayerInventoryTest, ServerCatalogueReplacesTheTables) {
  // Files a composite that is also secret first, so the two empty checks below have something to
  // be cleared.
  inventory->LoadCompositeData(11, R"({"response":[{"cmp_asset_id":11,"asset_id":6947,"qty":3}]})",
                               true);
  inventory->LoadGameAssetData(
      R"({"response":[{"id":6947,"name":"Coin","local_name":"سکه","enable":1},{"id":77,"name":"Gem"}]})");
  EXPECT_EQ(inventory->gameAssetData.response.size(), 2u);
  EXPECT_EQ(AssetFinder::FindAssetByName("Gem")->id, 77);
  EXPECT_TRUE(inventory->compositeData.empty());
  EXPECT_TRUE(inventory->secretItemsID.empty());

  // A reply that does not parse leaves the catalogue as it was, with 2 assets, and does not fall
  // back to the offline one.
  inventory->LoadGameAssetData("{broken");
  EXPECT_EQ(inventory->gameAssetData.response.size(), 2u);
}

TEST_F(PlayerInventoryTest, CompositesAreFiledOnceAndSecretsListed) {
  inventory->LoadCompositeData(
      12,
      R"({"response":[{"id":1,"cmp_asset_id":12,"asset_id":6953,"pecnt":30,"qty":2,"file_id":null}]})",
      false);
  // The last argument marks the composite as secret, which adds its id to secretItemsID.
  inventory->LoadCompositeData(900, R"({"response":[{"asset_id":12}]})", true);
  // The id is already filed, so this empty reply neither replaces the contents nor lists the
  // secret a second time.
  inventory->LoadCompositeData(900, R"({"response":[]})", true);
  // A failed parse must not list the id either, or there would be a secret without contents.
  inventory->LoadCompositeData(901, "not json", true);
  ASSERT_EQ(inventory->compositeData.count(12), 1u);
  EXPECT_EQ(inventory->compositeData[12].response[0].pecnt, 30);
  EXPECT_EQ(inventory->compositeData[900].response.size(), 1u);
  // Uses count because operator[] would insert the missing key.
  EXPECT_EQ(inventory->compositeData.count(901), 0u);
  EXPECT_EQ(inventory->secretItemsID, std::vector<int>{900});
}

TEST_F(PlayerInventoryTest, FriendListIsParsedButNotStored) {
  inventory->SetFriendList(R"({"response":[{"user_id":4,"name":"سارا","rank":2}]})");
  ASSERT_EQ(inventory->friendsData.response.size(), 1u);
  EXPECT_EQ(inventory->friendsData.response[0].name, "سارا");
  // An unreadable reply keeps the previous list, so the friend received before is still there.
  inventory->SetFriendList("oops");
  EXPECT_EQ(inventory->friendsData.response.size(), 1u);
}

TEST_F(PlayerInventoryTest, ResetSavedGameDeletesEveryKey) {
  ItemManager::Increase(AssetFinder::FindPlayerItemByName("Coin")->PlayerAsset, 1, "Map");
  // A plain setting beside the records, to show that the reset is not limited to what
  // PlayerInventory saves.
  prefs().setInt(TagsAndPrefs::IntroPlayed, 1);
  inventory->ResetSavedGame();
  for (auto key :
       {TagsAndPrefs::inventoryData, TagsAndPrefs::UnbalancedData, TagsAndPrefs::IntroPlayed}) {
    EXPECT_FALSE(prefs().hasKey(key)) << key;
  }
}

TEST_F(PlayerInventoryTest, NewestStoreIsTheReference) {
  EXPECT_EQ(PlayerInventory::refrence, inventory.get());
  {
    PlayerInventory newer;
    EXPECT_EQ(PlayerInventory::refrence, &newer);
  }
  // The reference becomes null when the newest inventory is destroyed. It does not return to the
  // fixture's older one, although that is still alive.
  EXPECT_EQ(PlayerInventory::refrence, nullptr);
}

struct LookupCase {
  std::string name;
  bool found;
};

class AssetFinderNameTest : public RecordsTest, public ::testing::WithParamInterface<LookupCase> {};

// Runs the same name through the inventory and the catalogue, which must agree on what counts as a
// match.
TEST_P(AssetFinderNameTest, MatchesExactNamesOnly) {
  // Fills the catalogue from the inventory; before this the second lookup would find nothing for
  // any name.
  inventory->LoadGameAssetData("");
  const auto& c = GetParam();
  EXPECT_EQ(AssetFinder::FindPlayerItemByName(c.name) != nullptr, c.found);
  EXPECT_EQ(AssetFinder::FindAssetByName(c.name) != nullptr, c.found);
}

// The misses differ from a real name by case, by a missing space or by a trailing space.
// "GoldenDice" is the form used as currency in analytics, and it is no lookup name.
INSTANTIATE_TEST_SUITE_P(
    Names, AssetFinderNameTest,
    ::testing::Values(LookupCase{"Golden Dice", true}, LookupCase{"golden dice", false},
                      LookupCase{"GoldenDice", false}, LookupCase{"Golden Dice ", false},
                      LookupCase{"Magic Machine LV2", true}, LookupCase{"Magic Machine Lv2", false},
                      LookupCase{"", false}));

TEST_F(PlayerInventoryTest, LookupsTakeTheFirstMatch) {
  // A copy and not a reference, since the push_back below may move the elements.
  auto extra = inventory->inventoryData.data[1];  // a second "Coin"
  extra.Quantity = 99;
  inventory->inventoryData.data.push_back(extra);
  EXPECT_EQ(AssetFinder::FindPlayerItemByID(6947), &inventory->inventoryData.data[1]);
  // The first coin has 0 and the added one 99, so 0 shows which of them was taken.
  EXPECT_EQ(AssetFinder::FindPlayerItemByName("Coin")->Quantity, 0);
  EXPECT_EQ(AssetFinder::FindPlayerItemByID(123456), nullptr);
  EXPECT_EQ(AssetFinder::FindAssetByID(6947), nullptr);  // no catalogue yet
}

TEST(AssetFinderWithoutStore, FindsNothing) {
  // Relies on each earlier test having destroyed its inventory, since the reference is shared by
  // the whole process.
  ASSERT_EQ(PlayerInventory::refrence, nullptr);
  EXPECT_EQ(AssetFinder::FindPlayerItemByName("Coin"), nullptr);
  EXPECT_EQ(AssetFinder::FindAssetByID(6947), nullptr);
}

}  // namespace
}  // namespace kalvor
