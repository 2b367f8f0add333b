/*
 * Turns the game's reports into AnalyticsEvent records and either appends them to a file as JSON
 * lines or collects them in memory. Both forms build design, progression and resource records
 * through the same helpers, so a test sees the same ids, status and value that the file form would
 * write. The file form opens its file at the first event, and one failed open silences it for the
 * rest of its life.
 */
#include "engine/analytics.h"

#include <fcntl.h>
#include <unistd.h>

#include "engine/files.h"
#include "engine/json_record.h"
#include "engine/log.h"

namespace kalvor::engine {

KALVOR_JSON_RECORD(AnalyticsEvent, Nulls::Omit, kind, status, ids, value)

std::string_view toString(ProgressionStatus status) {
  switch (status) {
    case ProgressionStatus::Start:
      return "Start";
    case ProgressionStatus::Complete:
      return "Complete";
    case ProgressionStatus::Fail:
      return "Fail";
  }
  // Reached when the enum holds a value with no named case. With no default in the switch,
  // compilers can warn about a new enumerator left out here.
  return "Unknown";
}

std::string_view toString(ResourceFlow flow) {
  switch (flow) {
    case ResourceFlow::Source:
      return "source";
    case ResourceFlow::Sink:
      return "sink";
  }
  return "unknown";
}

namespace {

AnalyticsEvent designOf(std::string_view eventId, std::optional<double> value) {
  return AnalyticsEvent{"design", "", {std::string(eventId)}, value};
}

// Progression ids up to the last one given: ("Map", "0003") stays two ids.
AnalyticsEvent progressionOf(ProgressionStatus status, std::string_view p1, std::string_view p2,
                             std::string_view p3) {
  AnalyticsEvent e{"progression", std::string(toString(status)), {}, std::nullopt};
  const std::string_view all[] = {p1, p2, p3};
  // Only trailing empty ids are dropped, and the first one stays even when empty. ("Map", "", "")
  // gives one id, while ("Map", "", "3") keeps all three, so the gap holds its position.
  std::size_t count = 3;
  while (count > 1 && all[count - 1].empty()) --count;
  for (std::size_t i = 0; i < count; ++i) e.ids.emplace_back(all[i]);
  return e;
}

AnalyticsEvent resourceOf(ResourceFlow flow, std::string_view currency, double amount,
                          std::string_view itemType, std::string_view itemId) {
  // All three ids are stored even when empty, unlike progression ids, so a reader can tell them
  // apart by position.
  return AnalyticsEvent{"resource",
                        std::string(toString(flow)),
                        {std::string(currency), std::string(itemType), std::string(itemId)},
                        amount};
}

// Desktop form: appends one line per event and syncs nothing (analytics may
// lose its last line in a power cut; play data may not, and lives elsewhere).
class FileAnalytics final : public Analytics {
 public:
  // Only the path is stored here. The disk is first touched by append().
  explicit FileAnalytics(std::filesystem::path file) : file_(std::move(file)) {}
  ~FileAnalytics() override {
    if (fd_ >= 0) ::close(fd_);
  }
  FileAnalytics(const FileAnalytics&) = delete;
  FileAnalytics& operator=(const FileAnalytics&) = delete;

  void initialize() override { append({"initialize", "", {}, std::nullopt}); }
  void designEvent(std::string_view eventId, std::optional<double> value) override {
    append(designOf(eventId, value));
  }
  void progressionEvent(ProgressionStatus status, std::string_view p1, std::string_view p2,
                        std::string_view p3) override {
    append(progressionOf(status, p1, p2, p3));
  }
  void resourceEvent(ResourceFlow flow, std::string_view currency, double amount,
                     std::string_view itemType, std::string_view itemId) override {
    append(resourceOf(flow, currency, amount, itemType, itemId));
  }

 private:
  // Opens the file on first use and answers at once afterwards. failed_ makes a failure final, so
  // a folder that cannot be made is not tried and logged again for each event.
  bool ensureOpen() {
    if (fd_ >= 0) return true;
    if (failed_) return false;
    std::string error;
    // When the folder cannot be made, ensureDir() fills in the reason and fd_ stays -1, so both
    // kinds of failure meet in the check below.
    if (files::ensureDir(file_.parent_path(), &error)) {
      // O_APPEND adds to the lines of earlier runs. The 0600 mode takes effect only when this call
      // creates the file.
      fd_ = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
      if (fd_ < 0) error = "cannot open " + file_.string();
    }
    if (fd_ < 0) {
      failed_ = true;  // said once; the game plays on without analytics
      log::write("analytics: " + error + "; events are dropped");
      return false;
    }
    return true;
  }

  void append(const AnalyticsEvent& event) {
    if (!ensureOpen()) return;
    // The newline is joined to the record first, so that both go out in the same write.
    const std::string line = toJsonText(event) + "\n";
    // One write() per line with O_APPEND keeps lines whole.
    if (::write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      // A failed or short write is logged and not retried. failed_ stays unset, so the next event
      // is still attempted.
      log::write("analytics: cannot append to " + file_.string());
    }
  }

  std::filesystem::path file_;
  int fd_ = -1;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<Analytics> makeFileAnalytics(const std::filesystem::path& dataDir) {
  return std::make_unique<FileAnalytics>(dataDir / "analytics.jsonl");
}

void RecordingAnalytics::initialize() { events.push_back({"initialize", "", {}, std::nullopt}); }

void RecordingAnalytics::designEvent(std::string_view eventId, std::optional<double> value) {
  events.push_back(designOf(eventId, value));
}

void RecordingAnalytics::progressionEvent(ProgressionStatus status, std::string_view p1,
                                          std::string_view p2, std::string_view p3) {
  events.push_back(progressionOf(status, p1, p2, p3));
}

void RecordingAnalytics::resourceEvent(ResourceFlow flow, std::string_view currency, double amount,
                                       std::string_view itemType, std::string_view itemId) {
  events.push_back(resourceOf(flow, currency, amount, itemType, itemId));
}

}  // namespace kalvor::engine
