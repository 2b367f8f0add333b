#pragma once

// The key a reward's allocation carries (allocation_key): a keyed digest of this device's id
// over the reward and a random part drawn for it at its first ask. The part is stored before
// the ask leaves and kept until the message is read, so every retry of this run or a later one
// sends the same key and is answered as the first ask was; a copy of the data folder taken
// before the ask, or another device of the account, sends another key and is refused. Only the
// digest leaves the device: the device id is the account's password on most devices.

#include <optional>
#include <string>

#include "engine/services.h"

namespace kalvor::RewardAllocationKey {

// The key for `rewardId`. Empty when the device has no id (the ask goes without a key, as a
// game from before it did); nullopt when the random part could not be stored (no ask may go
// then: its answer could never be asked for again).
std::optional<std::string> ForReward(const engine::Services& services, const std::string& rewardId);

// The reward's message is read: its random part goes, in the open play step when there is one
// (the reward's own commit).
void Forget(const engine::Services& services, const std::string& rewardId);

}  // namespace kalvor::RewardAllocationKey
