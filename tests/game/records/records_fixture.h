#pragma once

// Platform services for the records tests: a memory prefs store, recording
// analytics, a seeded random source, a recording device, a recording HUD and
// a fresh records store with the default inventory loaded.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/analytics.h"
#include "engine/device_bridge.h"
#include "engine/json_record.h"
#include "engine/memory_prefs.h"
#include "engine/prefs_store.h"
#include "engine/random.h"
#include "engine/services.h"
#include "game/core/platform.h"
#include "game/records/player_inventory.h"
#include "game/shell/hud_indicators.h"

namespace kalvor::test_support {

struct HudCall {
  std::string kind;  // "increase" or "decrease"
  int id = 0;
  int previous = 0;
  int to = 0;
  bool operator==(const HudCall&) const = default;
};

inline void PrintTo(const HudCall& c, std::ostream* os) {
  *os << c.kind << "(" << c.id << ", " << c.previous << " -> " << c.to << ")";
}

class RecordingHud final : public HudIndicators {
 public:
  void IncreaseIndicatorById(int id, int previous, int to) override {
    calls.push_back({"increase", id, previous, to});
  }
  void DecreaseIndicatorById(int id, int previous, int to) override {
    calls.push_back({"decrease", id, previous, to});
  }
  std::vector<HudCall> calls;
};

class RecordsTest : public ::testing::Test {
 protected:
  RecordsTest() : prefs_(engine::makeMemoryPrefs()) {
    useServices(prefs_.get());
    hudRegistration = registerHud(hud);
  }
  ~RecordsTest() override {
    hudRegistration.reset();
    inventory.reset();
    setPlatform(engine::Services{});
  }

  // Points the platform at `store` and starts a fresh records store with the inventory loaded.
  void useServices(engine::PrefsStore* store) {
    engine::Services services;
    services.prefs = store;
    services.analytics = &analytics;
    services.random = &random;
    services.device = &device;
    setPlatform(services);
    inventory.reset();
    inventory = std::make_unique<PlayerInventory>();
    inventory->LoadPlayerInventory();
  }

  // A new records store over the same prefs, as after a restart.
  void restart() { useServices(platform().prefs); }

  engine::PrefsStore& prefs() { return *platform().prefs; }
  // The fixture's own store (a full disk is one that refuses groups).
  engine::MemoryPrefs& memoryPrefs() { return static_cast<engine::MemoryPrefs&>(*prefs_); }

  engine::Json storedJson(std::string_view key) {
    auto parsed = engine::parseJson(prefs().getString(key));
    EXPECT_TRUE(parsed) << key << ": " << parsed.error;
    return parsed ? *parsed : engine::Json();
  }

  engine::RecordingAnalytics analytics;
  engine::SeededRandom random{20240601};
  engine::RecordingDevice device;
  RecordingHud hud;
  HudRegistration hudRegistration;
  std::unique_ptr<PlayerInventory> inventory;

 private:
  std::unique_ptr<engine::PrefsStore> prefs_;
};

}  // namespace kalvor::test_support
