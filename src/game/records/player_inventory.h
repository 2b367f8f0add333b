#pragma once

// The player's records in memory and in the prefs store: profile, inventory,
// unbalanced ledger, server messages, the asset catalogue with its composites
// and secret items, and the friend list. Balances change only through
// ItemManager, which then asks this store to save.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/records/composite_data.h"
#include "game/records/friends_data.h"
#include "game/records/game_asset_data.h"
#include "game/records/inventory_data.h"
#include "game/records/profile_data.h"
#include "game/records/server_messages.h"
#include "game/records/unbalanced_data.h"

namespace kalvor {

namespace engine {
class PrefsStore;
}

class PlayerInventory {
 public:
  // The newest store becomes `refrence`. The prefs store comes from platform().
  PlayerInventory();
  ~PlayerInventory();
  PlayerInventory(const PlayerInventory&) = delete;
  PlayerInventory& operator=(const PlayerInventory&) = delete;

  static PlayerInventory* refrence;

  // The 21 items in their fixed order, ids and names only, chests and machines composite.
  static InventoryData::RootObject DefaultInventory();

  // Loads or creates the inventory; also brings the ledger in from the store.
  void LoadPlayerInventory();
  // The ledger (when it has entries) and the inventory, in one durable commit.
  void SavePlayerInventory();

  void LoadPlayerProfile();
  // A newly created account: its password becomes this device's identifier
  // (platform().device).
  void SavePlayerProfile(const ProfileData::RootObject& record);
  void SavePlayerProfile();

  UnbalancedData::RootObject& LoadUnbalancedData();
  // Writes only a ledger with entries: an empty one never replaces a stored one.
  void SaveUnbalancedData();

  // Empty text (offline): the catalogue is the inventory's own assets.
  // False when the text does not read: the catalogue stays as it was.
  bool LoadGameAssetData(std::string_view text);
  void LoadCompositeData(int compositeID, std::string_view text, bool isSecretItem);
  void AddSecretItems(int id);
  void SetFriendList(std::string_view text);

  void SaveServerMessages(std::string_view text);
  void ArchiveServerMessages();

  // Several changes as one durable commit (a reward credited and its message
  // marked read): while a hold is open the saves of the inventory, the ledger
  // and the messages wait; closing the last hold writes them together.
  void BeginCommit();
  void EndCommit();
  struct CommitHold {
    explicit CommitHold(PlayerInventory& i) : inventory(i) { inventory.BeginCommit(); }
    ~CommitHold() { inventory.EndCommit(); }
    CommitHold(const CommitHold&) = delete;
    CommitHold& operator=(const CommitHold&) = delete;
    PlayerInventory& inventory;
  };

  // Deletes every stored key (an interface action).
  void ResetSavedGame();

  ProfileData::RootObject profileData;
  InventoryData::RootObject inventoryData;
  UnbalancedData::RootObject unbalancedData;
  ServerMessages::RootObject serverMessages;
  FriendsData::RootObject friendsData;
  GameAssetData::Root gameAssetData;
  std::map<int, CompositeData::Root> compositeData;
  std::vector<int> secretItemsID;
  bool playerHasMessage = false;

 private:
  engine::PrefsStore* prefs() const;
  void storeServerMessages();

  int commitHolds_ = 0;
  bool inventoryWaits_ = false;
  bool messagesWait_ = false;
};

}  // namespace kalvor
