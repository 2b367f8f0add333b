#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalvor::engine {

// The push-notification service: who the player is and which tags they carry.
class PushService {
 public:
  virtual ~PushService() = default;
  virtual void login(std::string_view userId) = 0;
  virtual void addTag(std::string_view key, std::string_view value) = 0;
};

// Desktop and test form alike: there is no push provider on the desktop, so
// this logs each call and keeps what it was told.
class LoggingPush final : public PushService {
 public:
  void login(std::string_view userId) override;
  void addTag(std::string_view key, std::string_view value) override;

  std::string userId;
  std::vector<std::pair<std::string, std::string>> tags;
};

}  // namespace kalvor::engine
