#include "game/online/reward_allocation_key.h"

#include "engine/device_bridge.h"
#include "engine/json_record.h"
#include "engine/keyed_digest.h"
#include "game/core/handy_logger.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/play_step.h"
#include "game/records/stored_record.h"

namespace kalvor::RewardAllocationKey {

namespace {

// 128 random bits: no two draws meet.
constexpr std::size_t kRandomPartBytes = 16;

constexpr std::string_view kStoredParts = TagsAndPrefs::RewardAllocationNonces;

// Reward id -> its random part. A damaged text is kept aside and read as none: its rewards
// draw new parts, and one whose answer was lost is refused (never paid twice).
engine::Json StoredParts(engine::PrefsStore& prefs) {
  const std::string text = prefs.getString(kStoredParts);
  if (stored::isAbsentText(text)) return engine::Json::object();
  auto parsed = engine::parseJson(text);
  if (parsed && parsed->is_object()) return std::move(*parsed);
  stored::keepUnreadable(prefs, kStoredParts, text, parsed ? "not an object" : parsed.error, false);
  return engine::Json::object();
}

}  // namespace

std::optional<std::string> ForReward(const engine::Services& services,
                                     const std::string& rewardId) {
  const std::string deviceId = services.device ? services.device->deviceId() : std::string();
  if (deviceId.empty()) return std::string();
  if (!services.prefs) return std::nullopt;
  engine::Json parts = StoredParts(*services.prefs);
  auto held = parts.find(rewardId);
  std::string part = held != parts.end() && held->is_string() ? held->get<std::string>() : "";
  if (part.empty()) {
    part = engine::randomHex(kRandomPartBytes);
    if (part.empty()) return std::nullopt;
    parts[rewardId] = part;
    // On disk before the ask leaves: a kill after the server's answer finds it again. Inside
    // an open step the save would wait for that step's commit, so it is refused there.
    if (PlayStep::Open() || !PlayStep::Save(kStoredParts, parts.dump(), "reward allocation")) {
      HandyLogger::Reference().Log("The allocation of reward " + rewardId + " could not be kept",
                                   "red");
      return std::nullopt;
    }
  }
  return engine::keyedDigestHex(deviceId, "reward allocation " + rewardId + " " + part);
}

void Forget(const engine::Services& services, const std::string& rewardId) {
  if (!services.prefs || rewardId.empty()) return;
  engine::Json parts = StoredParts(*services.prefs);
  if (parts.erase(rewardId) == 0) return;
  PlayStep::Save(kStoredParts, parts.dump(), "reward allocation");
}

}  // namespace kalvor::RewardAllocationKey
