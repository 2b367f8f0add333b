/*
 * Changes item balances together with the ledger that runs beside them. Increase and Decrease find
 * the store and the entry, test the amount and the results against the ceiling, and only then open
 * a PlayStep, write, save and commit; HUD and analytics calls wait in AfterCommit. The star
 * recount and the event counters follow the same order but tell neither the HUD nor analytics.
 * Entries are looked up by id in the running PlayerInventory's own lists, so a write through a
 * found pointer changes the live record.
 */
#include "game/records/item_manager.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "engine/analytics.h"
#include "game/core/handy_logger.h"
#include "game/core/platform.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"
#include "game/records/play_step.h"
#include "game/records/player_inventory.h"
#include "game/shell/hud_indicators.h"

namespace kalvor {

namespace {

// The counters timed server events score, in the order they are cleared.
constexpr std::array<std::string_view, 5> kEventCounters{
    TagsAndPrefs::TotalRolledDice, TagsAndPrefs::TotalRolledDiceNumber,
    TagsAndPrefs::GoldenDiceUsed, TagsAndPrefs::GoldenPinUsed, TagsAndPrefs::TicketUsed};

// Gives the running store, or logs which operation found none and returns null, so that the caller
// can leave before it changes anything.
PlayerInventory* store(const char* operation) {
  auto* inventory = PlayerInventory::refrence;
  if (inventory == nullptr) {
    HandyLogger::Reference().Log(std::string("ItemManager.") + operation +
                                 ": no records store; nothing changed");
  }
  return inventory;
}

// The pointer leads into the ledger's own list, so a later appendLedgerEntry can invalidate it.
// Null means the item has no ledger entry yet.
UnbalancedData::Data* ledgerEntry(PlayerInventory& inventory, int assetId) {
  auto& list = inventory.unbalancedData.data;
  const auto it = std::find_if(list.begin(), list.end(), [assetId](const UnbalancedData::Data& e) {
    return e.asset_id == assetId;
  });
  return it == list.end() ? nullptr : &*it;
}

// Adds without looking for a duplicate: call it only after ledgerEntry gave null. Lookups take the
// first match, so a second entry for the same asset would never be reached.
UnbalancedData::Data& appendLedgerEntry(PlayerInventory& inventory, int assetId, int qty,
                                        int qtyUsed) {
  UnbalancedData::Data entry;
  entry.user_id = inventory.profileData.response.user_id;
  entry.asset_id = assetId;
  entry.qty = qty;
  entry.qty_used = qtyUsed;
  inventory.unbalancedData.data.push_back(entry);
  return inventory.unbalancedData.data.back();
}

InventoryData::Data* inventoryEntry(const GameAssetData::GameAsset& item, const char* operation) {
  auto* entry = AssetFinder::FindPlayerItemByID(item.id);
  if (entry == nullptr) {
    HandyLogger::Reference().Log(std::string("ItemManager.") + operation +
                                 ": no inventory entry for asset " + std::to_string(item.id) +
                                 "; nothing changed");
  }
  return entry;
}

// Analytics currencies are item names without whitespace ("Golden Dice" -> "GoldenDice").
std::string currencyOf(const GameAssetData::GameAsset& item) {
  std::string currency = item.name.value_or("");
  // isspace is defined only for unsigned char values and EOF; the lambda's parameter type converts
  // the negative chars that UTF-8 text can hold.
  currency.erase(std::remove_if(currency.begin(), currency.end(),
                                [](unsigned char c) { return std::isspace(c) != 0; }),
                 currency.end());
  return currency;
}

void reportResource(engine::ResourceFlow flow, const GameAssetData::GameAsset& item, int amount,
                    std::string_view source) {
  auto* analytics = platform().analytics;
  if (analytics == nullptr) return;
  analytics->resourceEvent(flow, currencyOf(item), amount, source, std::to_string(item.id));
}

// A balance or counter past the ceiling, or below its negative, is refused:
// an int would wrap long before, and no design pays that much.
bool withinCeiling(long long value) {
  return value <= ItemManager::kBalanceCeiling && value >= -ItemManager::kBalanceCeiling;
}

// Logs the reason and returns false, so a caller can refuse and leave in one return statement.
bool refuse(const char* operation, const GameAssetData::GameAsset& item, long long amount,
            std::string_view why) {
  HandyLogger::Reference().Log(std::string("ItemManager.") + operation + ": " +
                               std::to_string(amount) + " of asset " + std::to_string(item.id) +
                               " refused (" + std::string(why) + "); nothing changed");
  return false;
}

UnbalancedData::Data* ledgerOf(int assetId) {
  auto* inventory = PlayerInventory::refrence;
  return inventory == nullptr ? nullptr : ledgerEntry(*inventory, assetId);
}

// Shared body of the two public increases, which differ only in updateHud. With a balance of 40, a
// ledger qty of 25 and an amount of 10, the balance becomes 50 and the ledger qty 35, while
// qty_used stays as it was.
bool increase(const GameAssetData::GameAsset& itemRecord, int amount, std::string_view source,
              bool updateHud) {
  auto* inventory = store("Increase");
  if (inventory == nullptr) return false;
  // The record may be the entry's own asset; keep a copy while the lists change.
  const GameAssetData::GameAsset item = itemRecord;
  auto* entry = inventoryEntry(item, "Increase");
  if (entry == nullptr) return false;
  if (amount < 0) return refuse("Increase", item, amount, "a negative amount");
  const int previous = entry->Quantity;
  // Widened to long long before the addition, since an int sum could overflow before the test sees
  // it. For example 999,999,995 + 10 = 1,000,000,005 is refused.
  if (!withinCeiling(static_cast<long long>(previous) + amount))
    return refuse("Increase", item, amount, "the balance would pass the ceiling");
  const auto* ledger = ledgerOf(item.id);
  if (ledger && !withinCeiling(static_cast<long long>(ledger->qty) + amount))
    return refuse("Increase", item, amount, "the ledger would pass the ceiling");
  // Opening an outermost step lets the participants keep their state for a refusal, so it has to
  // come before the first write. The refusals above return without having opened one.
  PlayStep step("increase " + item.name.value_or(std::to_string(item.id)));
  entry->Quantity = previous + amount;
  // Changes the ledger in memory only, which is why a save has to follow here.
  ItemManager::IncreaseUnbalanced(item.id, amount);
  inventory->SavePlayerInventory();
  // The HUD and analytics only hear of what is on disk.
  PlayStep::AfterCommit([item, previous, amount, source = std::string(source), updateHud] {
    if (updateHud) {
      if (auto* hud = currentHud())
        hud->IncreaseIndicatorById(item.id, previous, previous + amount);
    }
    if (source != ItemManager::kTestSource) {
      reportResource(engine::ResourceFlow::Source, item, amount, source);
    }
  });
  // Inside another step this returns true before anything is written; the outer commit decides the
  // outcome and runs the queued calls.
  return step.Commit();
}

}  // namespace

bool ItemManager::Increase(const GameAssetData::GameAsset& item, int amount,
                           std::string_view source) {
  return increase(item, amount, source, /*updateHud=*/true);
}

bool ItemManager::IncreaseWithoutUpdateUI(const GameAssetData::GameAsset& item, int amount,
                                          std::string_view source) {
  return increase(item, amount, source, /*updateHud=*/false);
}

bool ItemManager::Decrease(const GameAssetData::GameAsset& itemRecord, int amount,
                           std::string_view source) {
  auto* inventory = store("Decrease");
  if (inventory == nullptr) return false;
  // A copy, because PayOrNotice passes the entry's own asset and the queued call below may run
  // after this method has returned.
  const GameAssetData::GameAsset item = itemRecord;
  auto* entry = inventoryEntry(item, "Decrease");
  if (entry == nullptr) return false;
  if (amount < 0) return refuse("Decrease", item, amount, "a negative amount");
  const int previous = entry->Quantity;
  // Bounds the result, not the funds: 5 - 8 gives -3 and passes.
  if (!withinCeiling(static_cast<long long>(previous) - amount))
    return refuse("Decrease", item, amount, "the balance would pass the ceiling");
  const auto* ledger = ledgerOf(item.id);
  if (ledger && !withinCeiling(static_cast<long long>(ledger->qty_used) + amount))
    return refuse("Decrease", item, amount, "the ledger would pass the ceiling");
  const int balance = previous - amount;
  PlayStep step("decrease " + item.name.value_or(std::to_string(item.id)));
  entry->Quantity = balance;
  // Saves the inventory as well, so no separate save stands before the commit as it does in
  // increase.
  DecreaseUnbalanced(item.id, amount, balance);
  // "Test" is reported here too: only increases are kept out of analytics.
  PlayStep::AfterCommit([item, previous, balance, amount, source = std::string(source)] {
    if (auto* hud = currentHud()) hud->DecreaseIndicatorById(item.id, previous, balance);
    reportResource(engine::ResourceFlow::Sink, item, amount, source);
  });
  return step.Commit();
}

bool ItemManager::PayOrNotice(int price, std::string_view source,
                              const std::function<void()>& openCoinNotice) {
  // A missing coin entry counts as too few coins. The notice opens only for a shortage: when
  // Decrease refuses the price or the save fails, the result is false without it.
  auto* coin = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Coin);
  if (!coin || coin->Quantity < price) {
    if (openCoinNotice) openCoinNotice();
    return false;
  }
  return Decrease(coin->PlayerAsset, price, source);
}

void ItemManager::IncreaseUnbalanced(int itemId, int amount) {
  auto* inventory = store("IncreaseUnbalanced");
  if (inventory == nullptr) return;
  if (auto* entry = ledgerEntry(*inventory, itemId)) {
    entry->qty += amount;
  } else {
    appendLedgerEntry(*inventory, itemId, amount, 0);
  }
}

// An existing entry takes the new balance as its qty, whatever it held before, and adds the amount
// to qty_used: from qty 25 and qty_used 5, a decrease of 20 that leaves a balance of 30 gives qty
// 30 and qty_used 25. A new entry starts with the balance and the amount.
void ItemManager::DecreaseUnbalanced(int itemId, int amount, int defaultAmount) {
  auto* inventory = store("DecreaseUnbalanced");
  if (inventory == nullptr) return;
  if (auto* entry = ledgerEntry(*inventory, itemId)) {
    entry->qty = defaultAmount;
    entry->qty_used += amount;
  } else {
    appendLedgerEntry(*inventory, itemId, defaultAmount, amount);
  }
  inventory->SavePlayerInventory();
}

// Sets the count instead of adding to it: a recount of 9 makes both the balance and the ledger qty
// 9, whatever they were. An existing qty_used is kept, so the correction is not booked as
// spending.
bool ItemManager::CorrectAmountOfStars(int amount) {
  auto* inventory = store("CorrectAmountOfStars");
  if (inventory == nullptr) return false;
  auto* star = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Star);
  if (star == nullptr) {
    HandyLogger::Reference().Log(
        "ItemManager.CorrectAmountOfStars: no \"Star\" entry; nothing changed");
    return false;
  }
  if (amount < 0 || !withinCeiling(amount))
    return refuse("CorrectAmountOfStars", star->PlayerAsset, amount, "not a star count");
  PlayStep step("star recount");
  star->Quantity = amount;
  const int starId = star->PlayerAsset.id;
  if (auto* entry = ledgerEntry(*inventory, starId)) {
    entry->qty = amount;
  } else {
    appendLedgerEntry(*inventory, starId, amount, 0);
  }
  inventory->SavePlayerInventory();
  return step.Commit();
}

bool ItemManager::AddEventsItemsBalance(int itemId, int amount) {
  auto* inventory = store("AddEventsItemsBalance");
  if (inventory == nullptr) return false;
  // A bare record with just the id, which is all that refuse reads from it.
  GameAssetData::GameAsset counter;
  counter.id = itemId;
  if (amount < 0) return refuse("AddEventsItemsBalance", counter, amount, "a negative amount");
  // Both figures are tested before either is changed, so a refusal cannot leave one raised without
  // the other.
  if (const auto* entry = ledgerEntry(*inventory, itemId);
      entry && (!withinCeiling(static_cast<long long>(entry->qty) + amount) ||
                !withinCeiling(static_cast<long long>(entry->qty_used) + amount)))
    return refuse("AddEventsItemsBalance", counter, amount, "the counter would pass the ceiling");
  PlayStep step("event counter");
  if (auto* entry = ledgerEntry(*inventory, itemId)) {
    // The two figures rise by the same amount: from 3 and 3, an amount of 2 gives 5 and 5.
    entry->qty += amount;
    entry->qty_used += amount;
    HandyLogger::Reference().Log(
        "Event Item : " + std::to_string(itemId) + " added : " + std::to_string(amount) +
        " increased to : " + std::to_string(entry->qty) + " : " + std::to_string(entry->qty_used));
  } else {
    appendLedgerEntry(*inventory, itemId, amount, amount);
  }
  inventory->SavePlayerInventory();
  return step.Commit();
}

// The argument is compared with the counters' asset ids, so it has to be the id of the asset the
// event scores, not of the event itself.
void ItemManager::ClearEventItemsBalanceAfterSync(int currentEventID) {
  auto* inventory = store("ClearEventItemsBalanceAfterSync");
  if (inventory == nullptr) return;
  // There is no Commit call: the step's destructor commits when the function ends, after the save
  // below.
  PlayStep step("event counters cleared");
  for (const auto name : kEventCounters) {
    const auto* counter = AssetFinder::FindPlayerItemByName(name);
    if (counter == nullptr) {
      HandyLogger::Reference().Log("ItemManager.ClearEventItemsBalanceAfterSync: no \"" +
                                   std::string(name) + "\" entry; skipped");
      continue;
    }
    const int id = counter->PlayerAsset.id;
    if (id == currentEventID) continue;
    if (auto* entry = ledgerEntry(*inventory, id)) {
      entry->qty = 0;
      entry->qty_used = 0;
    } else {
      // A counter without a ledger entry gets one holding zeros, so after the loop each counter
      // found and not spared has an entry.
      appendLedgerEntry(*inventory, id, 0, 0);
    }
  }
  inventory->SavePlayerInventory();
}

}  // namespace kalvor
