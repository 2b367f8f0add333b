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
#include "game/records/pending_rewards.h"
#include "game/records/play_step.h"
#include "game/records/profile_data.h"
#include "game/records/server_messages.h"
#include "game/records/unbalanced_data.h"

namespace kalvor {

namespace engine {
class PrefsStore;
}

class PlayerInventory : public PlayStep::Participant {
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
  // The ledger (when it has entries) and the inventory, in one durable commit
  // (the open step's, when one is open). False when the store refused them.
  bool SavePlayerInventory();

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

  // Rewards shown but not yet collected (loaded with the inventory). Adding
  // stores the batch (in the open play step when there is one) and returns
  // its id, 0 when the store refused it; removing an id no batch has does
  // nothing and returns false.
  int AddPendingRewards(std::vector<PendingRewardItem> items, std::string_view source,
                        std::vector<PendingChestDraw> chests = {});
  bool RemovePendingRewards(int id);
  const PendingRewardBatch* FindPendingRewards(int id) const;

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
  PendingRewards pendingRewards;

 private:
  void KeepForStep() override;
  void RestoreAfterRefusedStep() override;
  engine::PrefsStore* prefs() const;
  InventoryData::RootObject keptInventory_;
  UnbalancedData::RootObject keptLedger_;
  PendingRewards keptPending_;
  bool SavePendingRewards();
  void storeServerMessages();
};

}  // namespace kalvor
