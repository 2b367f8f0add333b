#pragma once

// The only way the game changes an item balance. Each operation updates the
// inventory entry and the unbalanced ledger, stores both at once, moves the
// HUD indicator and reports an analytics resource event, each change one
// durable commit (or part of the open play step). None of them checks that a
// balance is large enough: paying callers test it first. A negative amount or
// a result past kBalanceCeiling is refused (logged, nothing changed), and so
// is a change the store cannot save; the operations then return false.

#include <functional>
#include <string_view>

#include "game/records/game_asset_data.h"

namespace kalvor {

class ItemManager {
 public:
  static bool Increase(const GameAssetData::GameAsset& item, int amount, std::string_view source);
  // Increase without the HUD count (the mini-games animate their own stars).
  static bool IncreaseWithoutUpdateUI(const GameAssetData::GameAsset& item, int amount,
                                      std::string_view source);
  static bool Decrease(const GameAssetData::GameAsset& item, int amount, std::string_view source);

  // Spending a price in coins: pays `price` under `source` when the player
  // has that many, otherwise opens the coin notice (`openCoinNotice`, may be
  // empty) and pays nothing. True when paid.
  static bool PayOrNotice(int price, std::string_view source,
                          const std::function<void()>& openCoinNotice);

  // Ledger only; nothing is stored here.
  static void IncreaseUnbalanced(int itemId, int amount);
  // `defaultAmount` is the balance after the decrease.
  static void DecreaseUnbalanced(int itemId, int amount, int defaultAmount);

  // The stairs screen's star recount.
  static bool CorrectAmountOfStars(int amount);

  // Event counters: ledger only, the inventory quantity stays.
  static bool AddEventsItemsBalance(int itemId, int amount);
  // Restarts every counter but the one the current event scores.
  static void ClearEventItemsBalanceAfterSync(int currentEventID);
  // `eventsInformation` is the active-events reply: a `data` list of events
  // with `prnt_id` and `asset_id`. Weekly events (prnt_id 2) keep their counter.
  template <class EventsInformation>
  static void ResetEventItems(const EventsInformation& eventsInformation) {
    for (const auto& event : eventsInformation.data) {
      if (event.prnt_id == kWeeklyEventKind) ClearEventItemsBalanceAfterSync(event.asset_id);
    }
  }

  // Source label of increases that are not reported to analytics.
  static constexpr std::string_view kTestSource = "Test";
  static constexpr int kWeeklyEventKind = 2;
  // No balance or counter goes past this, either way.
  static constexpr int kBalanceCeiling = 1'000'000'000;
};

}  // namespace kalvor
