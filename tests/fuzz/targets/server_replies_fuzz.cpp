// The server replies the game reads: the asset catalogue, a composite's
// contents, the friend list and the messages (the records store), and the
// request runner's own: the token, a created profile, the account a recovery
// code finds, a progress snapshot and a ledger sync applied to the balances.

#include <memory>

#include "engine/loop/loop.h"
#include "engine/prefs_store.h"
#include "engine/services.h"
#include "fuzz_support.h"
#include "game/core/platform.h"
#include "game/online/recovery_code_confirm.h"
#include "game/online/service_manager.h"
#include "game/online/user_progress_for_recovery.h"
#include "game/records/player_inventory.h"

namespace {

using namespace kalvor;

struct World {
  World() {
    fuzz::quietLog();
    engine::Services services;
    services.prefs = prefs.get();
    setPlatform(services);
  }
  std::unique_ptr<engine::PrefsStore> prefs = engine::makeMemoryPrefs();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  const auto text = fuzz::asText(data, size);
  world.prefs->deleteAll();
  {
    PlayerInventory inventory;
    inventory.LoadPlayerInventory();
    inventory.LoadGameAssetData(text);
    inventory.LoadCompositeData(11, text, true);
    inventory.LoadCompositeData(11, text, false);
    inventory.SetFriendList(text);
    inventory.SaveServerMessages(text);
    // Twice: the second merge finds every id stored already.
    inventory.SaveServerMessages(text);
    const auto stored = world.prefs->getString("serverMessages");
    fuzz::check(engine::parseRecord<ServerMessages::RootObject>(stored).value.has_value(),
                "the stored messages do not read back");
    // A sync reply: whatever it holds, a stored inventory still reads.
    engine::Loop loop;
    ServiceManager runner(loop, {});
    runner.OnAddAssetListToUserSuccess(std::string(text));
    const auto inventoryText = world.prefs->getString("inventoryData");
    fuzz::check(inventoryText.empty() ||
                    engine::parseRecord<InventoryData::RootObject>(inventoryText).value.has_value(),
                "the stored inventory does not read back after a sync reply");
  }
  fuzz::roundTrips<GameAssetData::Root>(text, "GameAssetData");
  fuzz::roundTrips<CompositeData::Root>(text, "CompositeData");
  fuzz::roundTrips<FriendsData::RootObject>(text, "FriendsData");
  fuzz::roundTrips<ServerMessages::RootObject>(text, "ServerMessages");
  fuzz::roundTrips<Token>(text, "Token");
  fuzz::roundTrips<ProfileData::RootObject>(text, "ProfileData");
  fuzz::roundTrips<RecoveryCodeConfirm::Root>(text, "RecoveryCodeConfirm");
  fuzz::roundTrips<UserProgressForRecovery::Root>(text, "UserProgressForRecovery");
  fuzz::roundTrips<UnbalancedData::RootObject>(text, "UnbalancedData");
  return 0;
}
