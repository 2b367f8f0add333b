/*
 * Loads the player's records from the prefs store into public fields and writes them back as JSON
 * text, repairing an incomplete inventory on the way in. Inventory, ledger, pending rewards and
 * server messages are saved through PlayStep, so inside an open step they are only staged and
 * reach the disk with the outermost commit; the profile is written straight to the store. If a
 * step is refused, the copies taken when it opened put the inventory, ledger and pending rewards
 * back. Without a prefs store the load methods fall back to defaults or leave fields alone, and
 * the save methods write nothing.
 */
#include "game/records/player_inventory.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/device_bridge.h"
#include "engine/json_record.h"
#include "engine/prefs_store.h"
#include "game/core/handy_logger.h"
#include "game/core/platform.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/stored_record.h"

namespace kalvor {

PlayerInventory* PlayerInventory::refrence = nullptr;

namespace {

// One row of the item table. The id finds an entry during load repairs, the name is what it must
// be called, and `composite` becomes the 1 or 0 of is_composite.
struct ItemSpec {
  std::string_view name;
  int id;
  bool composite;
};

// Every item the player can own, in the default inventory's order.
constexpr std::array<ItemSpec, 21> kItems{{
    {TagsAndPrefs::Star, AssetIds::Star, false},
    {TagsAndPrefs::Coin, AssetIds::Coin, false},
    {TagsAndPrefs::Ticket, AssetIds::Ticket, false},
    {TagsAndPrefs::NormalDice, AssetIds::NormalDice, false},
    {TagsAndPrefs::GoldenDice, AssetIds::GoldenDice, false},
    {TagsAndPrefs::GoldenPin, AssetIds::GoldenPin, false},
    {TagsAndPrefs::TotalRolledDice, AssetIds::TotalRolledDice, false},
    {TagsAndPrefs::TotalRolledDiceNumber, AssetIds::TotalRolledDiceNumber, false},
    {TagsAndPrefs::GoldenDiceUsed, AssetIds::GoldenDiceUsed, false},
    {TagsAndPrefs::GoldenPinUsed, AssetIds::GoldenPinUsed, false},
    {TagsAndPrefs::TicketUsed, AssetIds::TicketUsed, false},
    {TagsAndPrefs::Hat, AssetIds::Hat, false},
    {TagsAndPrefs::MagicMachine, AssetIds::MagicMachine, true},
    {TagsAndPrefs::MagicMachineLvl2, AssetIds::MagicMachineLvl2, true},
    {TagsAndPrefs::MagicMachineLvl3, AssetIds::MagicMachineLvl3, true},
    {TagsAndPrefs::MagicMachineLvl4, AssetIds::MagicMachineLvl4, true},
    {TagsAndPrefs::WoodenChest, AssetIds::WoodenChest, true},
    {TagsAndPrefs::SilverChest, AssetIds::SilverChest, true},
    {TagsAndPrefs::GoldenChest, AssetIds::GoldenChest, true},
    {TagsAndPrefs::RoyalChest, AssetIds::RoyalChest, true},
    {TagsAndPrefs::LegendaryChest, AssetIds::LegendaryChest, true},
}};

// The entries an older build did not have; "Recruitee" marks an inventory that has them.
constexpr std::array<int, 4> kLaterItemIds{AssetIds::Hat, AssetIds::MagicMachineLvl2,
                                           AssetIds::MagicMachineLvl3, AssetIds::MagicMachineLvl4};

// Sets only the asset's id, name and composite flag; every other field keeps the default of
// InventoryData::Data. The name is copied because the entry needs a string of its own.
InventoryData::Data makeEntry(const ItemSpec& item) {
  InventoryData::Data entry;
  entry.PlayerAsset.id = item.id;
  entry.PlayerAsset.name = std::string(item.name);
  entry.PlayerAsset.is_composite = item.composite ? 1 : 0;
  return entry;
}

// Gives the first entry with the id, or null. The pointer leads into inventory.data, so adding an
// entry may invalidate it; use it before any push_back.
InventoryData::Data* entryWithId(InventoryData::RootObject& inventory, int id) {
  const auto it =
      std::find_if(inventory.data.begin(), inventory.data.end(),
                   [id](const InventoryData::Data& e) { return e.PlayerAsset.id == id; });
  return it == inventory.data.end() ? nullptr : &*it;
}

bool holdsId(InventoryData::RootObject& inventory, int id) {
  return entryWithId(inventory, id) != nullptr;
}

// The name is optional, so it is tested before it is read. An entry with a null name matches
// nothing, which is why the load below mends names before it looks for missing ones.
bool holdsName(const InventoryData::RootObject& inventory, std::string_view name) {
  return std::any_of(inventory.data.begin(), inventory.data.end(), [name](const auto& e) {
    return e.PlayerAsset.name && *e.PlayerAsset.name == name;
  });
}

UnbalancedData::RootObject freshLedger() { return UnbalancedData::RootObject{}; }

}  // namespace

PlayerInventory::PlayerInventory() {
  if (refrence != nullptr && refrence != this) {
    HandyLogger::Reference().Log("A newer PlayerInventory replaces the running one");
  }
  // The newest object takes over even when another is still alive; the older one is not destroyed
  // here, only no longer reachable through `refrence`.
  refrence = this;
  if (auto* store = prefs()) {
    // The profile holds the account password.
    store->markSecret(TagsAndPrefs::profileData);
    // The key that unreadableKey derives from the profile's is marked as well, so profile text
    // under that key is treated as secret too. Both marks are set here, before this object reads
    // or writes a profile.
    store->markSecret(stored::unreadableKey(TagsAndPrefs::profileData));
  }
}

PlayerInventory::~PlayerInventory() {
  // Clears the pointer only while it is still this object's. If A is replaced by B and A is
  // destroyed afterwards, `refrence` must go on pointing to B.
  if (refrence == this) refrence = nullptr;
}

// Asked again at each use instead of being kept in a field. The result can be null, and each
// caller tests for that before using it.
engine::PrefsStore* PlayerInventory::prefs() const {
  return stored::platformPrefs("PlayerInventory");
}

InventoryData::RootObject PlayerInventory::DefaultInventory() {
  InventoryData::RootObject inventory;
  inventory.data.reserve(kItems.size());
  for (const auto& item : kItems) inventory.data.push_back(makeEntry(item));
  return inventory;
}

// Works in a fixed order: read, add the later items, mend names, add what is still missing, then
// load the ledger and the pending rewards. Repairs stay in memory until something saves the
// inventory.
void PlayerInventory::LoadPlayerInventory() {
  auto* store = prefs();
  // With no store only the inventory is set; the ledger and the pending rewards keep what they
  // held.
  if (store == nullptr) {
    inventoryData = DefaultInventory();
    return;
  }
  auto read = stored::readRecord<InventoryData::RootObject>(*store, TagsAndPrefs::inventoryData);
  if (read.outcome != stored::Outcome::Read) {
    // Not stored until the first save.
    inventoryData = DefaultInventory();
  } else if (read.value.data.empty()) {
    HandyLogger::Reference().Log("Stored inventory has no entries; using the default inventory");
    inventoryData = DefaultInventory();
  } else {
    inventoryData = std::move(read.value);
    // One missing id decides whether the later entries are looked at here. An inventory that has
    // this entry but lacks another later one is completed by the name loop further down.
    if (!holdsId(inventoryData, AssetIds::Hat)) {
      // Written by an older build.
      for (const auto& item : kItems) {
        const bool later =
            std::find(kLaterItemIds.begin(), kLaterItemIds.end(), item.id) != kLaterItemIds.end();
        // The id is tested per item, so a later entry that is already there keeps its balance and
        // gets no second copy.
        if (later && !holdsId(inventoryData, item.id)) {
          inventoryData.data.push_back(makeEntry(item));
        }
      }
    }
    // Callers use the entry of every item without testing for it. An entry is
    // the item's by its id first, as in the migration above: one stored with
    // the right id but a null or other name gets the item's name, not a twin
    // at 0 that name lookups would find instead. Only then are the items still
    // missing added, so a rename can never leave another item without an entry.
    for (const auto& item : kItems) {
      // For example, an entry with the Hat id and a null name passes the id test above, is renamed
      // here, and is then found by holdsName below, so its balance survives and no second Hat is
      // added.
      auto* entry = entryWithId(inventoryData, item.id);
      if (entry == nullptr || entry->PlayerAsset.name == item.name) continue;
      HandyLogger::Reference().Log(
          "Stored inventory entry of asset " + std::to_string(item.id) + " was named " +
          (entry->PlayerAsset.name ? "\"" + *entry->PlayerAsset.name + "\"" : std::string("null")) +
          "; it is \"" + std::string(item.name) + "\" again");
      entry->PlayerAsset.name = std::string(item.name);
    }
    // Looks by name, since the renaming above has already given each id its proper name. Appending
    // is harmless here because no entry pointer is held across the loop.
    for (const auto& item : kItems) {
      if (holdsName(inventoryData, item.name)) continue;
      HandyLogger::Reference().Log("Stored inventory lacked \"" + std::string(item.name) +
                                   "\"; added at 0");
      inventoryData.data.push_back(makeEntry(item));
    }
  }
  // A change made before the ledger was loaded must not overwrite the stored ledger.
  LoadUnbalancedData();
  pendingRewards = stored::readRecord<PendingRewards>(*store, TagsAndPrefs::PendingRewards).value;
}

// True means the texts are on disk only when this is the outermost step. Inside another step,
// Commit returns true while they are merely staged, and the outer commit decides.
bool PlayerInventory::SavePlayerInventory() {
  if (prefs() == nullptr) return false;
  // One commit for both: a kill between two separate sets would leave a ledger
  // that counts a change the inventory does not hold, and the next sync would
  // hand the server a balance the device never had.
  PlayStep step("inventory");
  // An empty ledger is left out of the commit, so the stored one stays as it is while the
  // inventory is still written.
  if (!unbalancedData.data.empty())
    PlayStep::Stage(TagsAndPrefs::UnbalancedData, engine::toJsonText(unbalancedData));
  PlayStep::Stage(TagsAndPrefs::inventoryData, engine::toJsonText(inventoryData));
  return step.Commit();
}

// Called when the outermost step opens, so changes must come after the step's construction to be
// undone by a refusal. A further record that a refused step must put back needs a copy here and a
// matching line in RestoreAfterRefusedStep.
void PlayerInventory::KeepForStep() {
  keptInventory_ = inventoryData;
  keptLedger_ = unbalancedData;
  keptPending_ = pendingRewards;
}

// Assigns over the live records, so references and pointers to their entries, such as one from
// FindPendingRewards, should not be kept across a commit.
void PlayerInventory::RestoreAfterRefusedStep() {
  inventoryData = keptInventory_;
  unbalancedData = keptLedger_;
  pendingRewards = keptPending_;
}

// Writes the whole record, batches and nextId together, so an id handed out and its batch are
// stored as one text.
bool PlayerInventory::SavePendingRewards() {
  if (prefs() == nullptr) return false;
  return PlayStep::Save(TagsAndPrefs::PendingRewards, engine::toJsonText(pendingRewards),
                        "pending rewards");
}

int PlayerInventory::AddPendingRewards(std::vector<PendingRewardItem> items,
                                       std::string_view source,
                                       std::vector<PendingChestDraw> chests) {
  // Opened before pendingRewards is touched: when it is the outermost step, the kept copy is the
  // list without the new batch, and a refusal takes back both the batch and the id.
  PlayStep step("rewards handed over");
  PendingRewardBatch batch;
  // Ids start at 1 because 0 is the answer for a refused commit. With nextId at 0 the batch gets 1
  // and nextId becomes 2; with nextId at 7 it gets 7 and nextId becomes 8.
  batch.id = std::max(1, pendingRewards.nextId);
  batch.source = std::string(source);
  batch.items = std::move(items);
  batch.chests = std::move(chests);
  // The counter only moves forward here and is not lowered when a batch is removed, so the id of a
  // collected batch is not given to a new one.
  pendingRewards.nextId = batch.id + 1;
  pendingRewards.batches.push_back(std::move(batch));
  const int id = pendingRewards.batches.back().id;
  SavePendingRewards();
  // In an outer step the id comes back before anything is on disk; if that step is refused later,
  // the id no longer names a batch.
  return step.Commit() ? id : 0;
}

bool PlayerInventory::RemovePendingRewards(int id) {
  auto& list = pendingRewards.batches;
  const auto it =
      std::find_if(list.begin(), list.end(), [id](const auto& b) { return b.id == id; });
  // An unknown id leaves before a step is opened, so collecting the same batch a second time
  // returns false and writes nothing.
  if (it == list.end()) return false;
  // The step must open before the erase so that the kept copy still holds the batch. Opening it
  // only copies the list, which leaves `it` valid.
  PlayStep step("rewards collected");
  list.erase(it);
  SavePendingRewards();
  return step.Commit();
}

// Returns a pointer into the batches, or null for an unknown id. Adding or removing a batch may
// invalidate it, so copy what is needed before RemovePendingRewards.
const PendingRewardBatch* PlayerInventory::FindPendingRewards(int id) const {
  for (const auto& b : pendingRewards.batches)
    if (b.id == id) return &b;
  return nullptr;
}

void PlayerInventory::LoadPlayerProfile() {
  ProfileData::RootObject fresh;
  // A fresh profile has an empty username, not a null one, so the optional holds a value. The
  // other fields keep the defaults of the record.
  fresh.response.username = std::string();
  auto* store = prefs();
  if (store == nullptr) {
    profileData = std::move(fresh);
    return;
  }
  auto read = stored::readRecord<ProfileData::RootObject>(*store, TagsAndPrefs::profileData,
                                                          /*secret=*/true);
  profileData = read.outcome == stored::Outcome::Read ? std::move(read.value) : std::move(fresh);
}

void PlayerInventory::SavePlayerProfile(const ProfileData::RootObject& record) {
  profileData = record;
  auto* device = platform().device;
  std::string deviceId = device != nullptr ? device->deviceId() : std::string();
  if (deviceId.empty()) {
    // The account was made with the same empty identifier: keep its record all the same.
    HandyLogger::Reference().Log(
        "SavePlayerProfile: no device identifier; the password is left empty");
  }
  // Whatever password came with the record is replaced, with an empty text if there is no device
  // or it gives no identifier. This has to precede the save on the next line.
  profileData.response.password = std::move(deviceId);
  SavePlayerProfile();
}

// Goes directly to the store, so it neither waits for an open step nor is undone when that step is
// refused.
void PlayerInventory::SavePlayerProfile() {
  if (auto* store = prefs()) {
    store->setString(TagsAndPrefs::profileData, engine::toJsonText(profileData));
  }
}

// Returns the member itself, so edits through the reference change the ledger in memory. Outside a
// step each call replaces that ledger with the stored one, so unsaved edits are lost.
UnbalancedData::RootObject& PlayerInventory::LoadUnbalancedData() {
  // Inside an open step the ledger in memory is ahead of the stored one.
  if (PlayStep::Open()) return unbalancedData;
  auto* store = prefs();
  if (store == nullptr) {
    unbalancedData = freshLedger();
    return unbalancedData;
  }
  auto read = stored::readRecord<UnbalancedData::RootObject>(*store, TagsAndPrefs::UnbalancedData);
  unbalancedData = read.outcome == stored::Outcome::Read ? std::move(read.value) : freshLedger();
  return unbalancedData;
}

void PlayerInventory::SaveUnbalancedData() {
  if (unbalancedData.data.empty()) return;
  if (prefs() == nullptr) return;
  PlayStep::Save(TagsAndPrefs::UnbalancedData, engine::toJsonText(unbalancedData), "ledger");
}

bool PlayerInventory::LoadGameAssetData(std::string_view text) {
  HandyLogger::Reference().Log("Loading Game Asset Data : " + std::string(text));
  // Takes the assets from inventoryData, so the inventory must be loaded first. Composites and
  // secret items are left as they were on this path.
  if (text.empty()) {
    gameAssetData.response.clear();
    gameAssetData.response.reserve(inventoryData.data.size());
    for (const auto& entry : inventoryData.data)
      gameAssetData.response.push_back(entry.PlayerAsset);
    return true;
  }
  // The server's catalogue. Its pictures and composite requests belong to the online services.
  auto parsed = engine::parseRecord<GameAssetData::Root>(text);
  if (!parsed) {
    HandyLogger::Reference().Log("Game asset catalogue does not parse: " + parsed.error +
                                 "; the catalogue stays as it was");
    return false;
  }
  gameAssetData = std::move(*parsed);
  HandyLogger::Reference().Log("Game Asset : " + std::to_string(gameAssetData.response.size()));
  // Contents and secret ids belong to the catalogue just replaced. LoadCompositeData must
  // therefore run after this method, or its results are cleared here.
  compositeData.clear();
  secretItemsID.clear();
  return true;
}

void PlayerInventory::LoadCompositeData(int compositeID, std::string_view text, bool isSecretItem) {
  auto parsed = engine::parseRecord<CompositeData::Root>(text);
  if (!parsed) {
    HandyLogger::Reference().Log("Composite " + std::to_string(compositeID) +
                                 " does not parse: " + parsed.error + "; it has no contents");
    return;
  }
  // Checked before the insert so that a repeated composite changes neither the contents nor the
  // list of secret ids.
  if (compositeData.count(compositeID) != 0) {
    HandyLogger::Reference().Log("Composite " + std::to_string(compositeID) +
                                 " arrived twice; kept the first");
    return;
  }
  compositeData.emplace(compositeID, std::move(*parsed));
  // Reached only once the contents are stored, so a text that fails to parse, or a repeat, adds no
  // secret id.
  if (isSecretItem) AddSecretItems(compositeID);
}

void PlayerInventory::AddSecretItems(int id) { secretItemsID.push_back(id); }

void PlayerInventory::SetFriendList(std::string_view text) {
  auto parsed = engine::parseRecord<FriendsData::RootObject>(text);
  if (!parsed) {
    HandyLogger::Reference().Log("Friend list does not parse: " + parsed.error);
    return;
  }
  friendsData = std::move(*parsed);
}

// Merges the received messages into the stored ones by id and saves the result. The flag is raised
// before the text is looked at, so it is set even when nothing usable arrives.
void PlayerInventory::SaveServerMessages(std::string_view text) {
  playerHasMessage = true;
  auto* store = prefs();
  ServerMessages::RootObject merged;
  if (store != nullptr) {
    merged =
        stored::readRecord<ServerMessages::RootObject>(*store, TagsAndPrefs::serverMessages).value;
  }
  ServerMessages::RootObject received;
  if (!stored::isAbsentText(text)) {
    auto parsed = engine::parseRecord<ServerMessages::RootObject>(text);
    if (parsed) {
      received = std::move(*parsed);
    } else {
      HandyLogger::Reference().Log("Received server messages do not parse: " + parsed.error);
    }
  }
  if (merged.response.empty()) {
    merged = std::move(received);
  } else {
    for (auto& message : received.response) {
      // The stored copy wins over a received one with the same id. With 1 and 2 stored and 2 and 3
      // received, the result is 1, 2, 3, the stored 2 unchanged.
      const bool known = std::any_of(merged.response.begin(), merged.response.end(),
                                     [&](const auto& m) { return m.id == message.id; });
      if (!known) merged.response.push_back(std::move(message));
    }
  }
  serverMessages = std::move(merged);
  storeServerMessages();
}

// Stores serverMessages as it stands in memory, with no merge, so changes the caller made to
// messages already loaded are kept.
void PlayerInventory::ArchiveServerMessages() {
  playerHasMessage = true;
  storeServerMessages();
}

void PlayerInventory::storeServerMessages() {
  if (prefs() == nullptr) return;
  // In the open step when there is one: a reward's items and its read flag go together.
  PlayStep::Save(TagsAndPrefs::serverMessages, engine::toJsonText(serverMessages), "messages");
}

// Only the stored keys go; the records in memory stay as they are until they are loaded again.
void PlayerInventory::ResetSavedGame() {
  if (auto* store = prefs()) {
    store->deleteAll();
    store->flush();
  }
}

}  // namespace kalvor
