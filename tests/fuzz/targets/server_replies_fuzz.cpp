// The server replies the records store reads today: the asset catalogue, a
// composite's contents, the friend list and the messages. The request runner's
// own replies are read elsewhere once it lands.

#include <memory>

#include "engine/prefs_store.h"
#include "engine/services.h"
#include "fuzz_support.h"
#include "game/core/platform.h"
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
  }
  fuzz::roundTrips<GameAssetData::Root>(text, "GameAssetData");
  fuzz::roundTrips<CompositeData::Root>(text, "CompositeData");
  fuzz::roundTrips<FriendsData::RootObject>(text, "FriendsData");
  fuzz::roundTrips<ServerMessages::RootObject>(text, "ServerMessages");
  return 0;
}
