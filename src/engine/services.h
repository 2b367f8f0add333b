#pragma once

#include <filesystem>

namespace kalvor::engine {

class Random;
class Clock;
class PrefsStore;
class Analytics;
class LocalNotifications;
class PushService;
class DeviceBridge;
class Audio;

// The platform services the game talks to. The app fills it with desktop
// forms, tests with test forms; the game never owns them.
struct Services {
  std::filesystem::path dataDir;
  Random* random = nullptr;
  Clock* clock = nullptr;
  PrefsStore* prefs = nullptr;
  Analytics* analytics = nullptr;
  LocalNotifications* notifications = nullptr;
  PushService* push = nullptr;
  DeviceBridge* device = nullptr;
  Audio* audio = nullptr;
};

}  // namespace kalvor::engine
