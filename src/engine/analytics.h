#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvor::engine {

enum class ProgressionStatus { Start, Complete, Fail };
enum class ResourceFlow { Source, Sink };

// The analytics service: what the game reports about play.
class Analytics {
 public:
  virtual ~Analytics() = default;
  virtual void initialize() = 0;
  virtual void designEvent(std::string_view eventId,
                           std::optional<double> value = std::nullopt) = 0;
  virtual void progressionEvent(ProgressionStatus status, std::string_view progression01,
                                std::string_view progression02 = {},
                                std::string_view progression03 = {}) = 0;
  virtual void resourceEvent(ResourceFlow flow, std::string_view currency, double amount,
                             std::string_view itemType, std::string_view itemId) = 0;
};

// One reported event, as the recording form keeps it and the file form writes it.
struct AnalyticsEvent {
  std::string kind;    // "initialize", "design", "progression", "resource"
  std::string status;  // progression: "Start"/"Complete"/"Fail"; resource: "source"/"sink"
  std::vector<std::string>
      ids;  // design: {eventId}; progression: the ids given; resource: {currency, itemType, itemId}
  std::optional<double> value;  // design value or resource amount
};

// Desktop form: one JSON line per event appended to <data dir>/analytics.jsonl.
std::unique_ptr<Analytics> makeFileAnalytics(const std::filesystem::path& dataDir);

// Test form: keeps the events in order.
class RecordingAnalytics final : public Analytics {
 public:
  void initialize() override;
  void designEvent(std::string_view eventId, std::optional<double> value) override;
  void progressionEvent(ProgressionStatus status, std::string_view p1, std::string_view p2,
                        std::string_view p3) override;
  void resourceEvent(ResourceFlow flow, std::string_view currency, double amount,
                     std::string_view itemType, std::string_view itemId) override;

  std::vector<AnalyticsEvent> events;
};

std::string_view toString(ProgressionStatus status);
std::string_view toString(ResourceFlow flow);

}  // namespace kalvor::engine
