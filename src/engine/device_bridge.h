#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kalvor::engine {

// How a store app is asked to open a link: its page (View) or its rating page (Edit).
enum class LinkAction { View, Edit };

// The device: links, the share sheet, quitting, and the installation's identifier.
class DeviceBridge {
 public:
  virtual ~DeviceBridge() = default;
  // Only web and store links are opened (isOpenableLink); false when refused or failed.
  virtual bool openLink(std::string_view url, LinkAction action = LinkAction::View,
                        std::string_view package = {}) = 0;
  virtual void shareText(std::string_view text, std::string_view subject = {},
                         std::string_view chooserTitle = {}) = 0;
  virtual void requestQuit() = 0;
  // Stable for one installation; empty when it cannot be had (the reason is logged).
  virtual std::string deviceId() = 0;
};

// http, https and the store schemes (market, bazaar, myket), without spaces or
// control characters. Anything else (file:, intent:, javascript:, a bare path) is refused.
bool isOpenableLink(std::string_view url);

// Desktop form: links open with `opener` (xdg-open) started directly, without a
// shell; the shared text is kept for the app to put on the clipboard; a quit
// request raises a flag the app polls; the identifier is a random id made once
// in <data dir>/device_id.
class DesktopDevice final : public DeviceBridge {
 public:
  explicit DesktopDevice(std::filesystem::path dataDir, std::string opener = "xdg-open");
  ~DesktopDevice() override;
  DesktopDevice(const DesktopDevice&) = delete;
  DesktopDevice& operator=(const DesktopDevice&) = delete;

  bool openLink(std::string_view url, LinkAction action = LinkAction::View,
                std::string_view package = {}) override;
  void shareText(std::string_view text, std::string_view subject = {},
                 std::string_view chooserTitle = {}) override;
  void requestQuit() override { quitRequested_ = true; }
  std::string deviceId() override;

  bool quitRequested() const { return quitRequested_; }
  const std::string& lastSharedText() const { return lastShared_; }
  // Blocks until every opener started so far has exited (tests, shutdown).
  void waitForOpeners();

 private:
  void reapChildren();

  std::filesystem::path dataDir_;
  std::string opener_;
  std::string id_;
  bool quitRequested_ = false;
  std::string lastShared_;
  std::vector<pid_t> children_;
};

// Test form: records every request and applies the same link rule.
class RecordingDevice final : public DeviceBridge {
 public:
  struct OpenedLink {
    std::string url;
    LinkAction action = LinkAction::View;
    std::string package;
  };
  struct SharedText {
    std::string text;
    std::string subject;
    std::string chooserTitle;
  };

  bool openLink(std::string_view url, LinkAction action = LinkAction::View,
                std::string_view package = {}) override;
  void shareText(std::string_view text, std::string_view subject = {},
                 std::string_view chooserTitle = {}) override;
  void requestQuit() override { quitRequested = true; }
  std::string deviceId() override { return id; }

  std::vector<OpenedLink> opened;
  std::vector<std::string> refused;
  std::vector<SharedText> shared;
  bool quitRequested = false;
  std::string id = "test-device-0001";
};

}  // namespace kalvor::engine
