#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/clock.h"

namespace kalvor::engine {

struct ScheduledNotification {
  std::string channel;
  std::string title;
  std::string body;
  WallTime time;
};

// Reminders delivered by the device while the game is closed.
class LocalNotifications {
 public:
  virtual ~LocalNotifications() = default;
  virtual void cancelAll() = 0;
  virtual void schedule(std::string_view channel, std::string_view title, std::string_view body,
                        WallTime time) = 0;
};

// Desktop form: there is no notification centre, so the pending schedule is
// kept in <data dir>/notifications.json (surviving restarts) and logged.
class FileNotifications final : public LocalNotifications {
 public:
  FileNotifications(const std::filesystem::path& dataDir, const Clock& clock);

  void cancelAll() override;
  void schedule(std::string_view channel, std::string_view title, std::string_view body,
                WallTime time) override;

  // The notifications still to come, in the order they were scheduled.
  std::vector<ScheduledNotification> pending() const;

 private:
  void load();
  bool save() const;

  std::filesystem::path file_;
  const Clock& clock_;
  std::vector<ScheduledNotification> pending_;
};

// Test form: keeps what was asked.
class RecordingNotifications final : public LocalNotifications {
 public:
  void cancelAll() override;
  void schedule(std::string_view channel, std::string_view title, std::string_view body,
                WallTime time) override;

  std::vector<ScheduledNotification> pending;
  int cancelAllCalls = 0;
};

}  // namespace kalvor::engine
