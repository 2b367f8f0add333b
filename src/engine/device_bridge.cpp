/*
 * Opens links, shares text and supplies the installation's identifier, for the desktop and for
 * tests. Both devices pass links through the same isOpenableLink() check before acting. The
 * desktop form then starts an opener process and remembers its pid, which must be collected later:
 * on the next openLink(), in waitForOpeners() or in the destructor. The identifier is read from a
 * file in the data folder, made there when absent, and cached after the first success.
 */
#include "engine/device_bridge.h"

#include <signal.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/ascii.h"
#include "engine/files.h"
#include "engine/log.h"

extern char** environ;

namespace kalvor::engine {

namespace {

constexpr std::size_t kMaxLinkLength = 4096;
constexpr std::size_t kMaxIdLength = 128;

std::string_view actionName(LinkAction a) { return a == LinkAction::Edit ? "edit" : "view"; }

// Strips the newline that deviceId() writes after the identifier. Leading spaces stay and make
// idLooksRight() refuse the text.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) {
    s.remove_suffix(1);
  }
  return s;
}

bool idLooksRight(std::string_view id) {
  // Accepts printable ASCII without spaces. Bytes of 0x80 and above fail one of the two bounds
  // whether char is signed or not.
  return !id.empty() && id.size() <= kMaxIdLength &&
         std::all_of(id.begin(), id.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

}  // namespace

bool isOpenableLink(std::string_view url) {
  if (url.empty() || url.size() > kMaxLinkLength) return false;
  for (const char c : url) {
    // With a signed char, UTF-8 bytes would be negative and count as control characters. The cast
    // lets them through.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) return false;
  }
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string scheme;
  for (const char c : url.substr(0, colon)) scheme += asciiLower(c);
  const std::string_view rest = url.substr(colon + 1);
  if (scheme == "http" || scheme == "https") {
    return rest.size() > 2 && rest.starts_with("//") && rest[2] != '/';
  }
  if (scheme == "market" || scheme == "bazaar" || scheme == "myket") return !rest.empty();
  return false;
}

DesktopDevice::DesktopDevice(std::filesystem::path dataDir, std::string opener)
    : dataDir_(std::move(dataDir)), opener_(std::move(opener)) {}

DesktopDevice::~DesktopDevice() { reapChildren(); }

// Collects openers that have exited, without blocking. waitpid() returns 0 for one still running,
// which stays in the list; ECHILD means there is no such child left to wait for, so its pid is
// dropped too.
void DesktopDevice::reapChildren() {
  std::erase_if(children_, [](pid_t pid) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

void DesktopDevice::waitForOpeners() {
  for (const pid_t pid : children_) {
    int status = 0;
    // A signal can interrupt the wait, so EINTR tries again. Any other error ends the wait for
    // this child.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  children_.clear();
}

bool DesktopDevice::openLink(std::string_view url, LinkAction action, std::string_view package) {
  // Collecting here keeps finished openers from piling up as zombies in a long session.
  reapChildren();
  if (!isOpenableLink(url)) {
    log::write("device: link refused (only http, https and store links open): \"" +
               std::string(url) + "\"");
    return false;
  }
  log::write("device: open " + std::string(url) + " (" + std::string(actionName(action)) +
             (package.empty() ? std::string() : ", app " + std::string(package)) + ")");
  // The link is one argument of its own, never parsed by a shell.
  std::string link(url);
  char* argv[] = {opener_.data(), link.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp() looks the opener up in PATH and returns the error number itself, which is why
  // rc and not errno is reported.
  const int rc = ::posix_spawnp(&pid, opener_.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    log::write("device: cannot start " + opener_ + ": " + std::strerror(rc));
    return false;
  }
  // True means that the opener was started. Its exit status is not looked at.
  children_.push_back(pid);
  return true;
}

void DesktopDevice::shareText(std::string_view text, std::string_view subject,
                              std::string_view chooserTitle) {
  lastShared_ = text;
  log::write("device: share \"" + std::string(subject) + "\" via \"" + std::string(chooserTitle) +
             "\": " + lastShared_);
}

std::string DesktopDevice::deviceId() {
  if (!id_.empty()) return id_;
  const auto file = dataDir_ / "device_id";
  // The first round normally creates the file and the second reads it back, so the identifier
  // returned is the one on disk. If another process creates it in between, Keep leaves that file
  // alone and the second round adopts its identifier.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::error_code ec;
    // An error from exists() counts as present: readAll() then reports the trouble, and no new
    // identifier is made over a file that could not be checked.
    if (std::filesystem::exists(file, ec) || ec) {
      std::string error;
      const auto text = files::readAll(file, &error);
      const std::string_view id = text ? trimmed(*text) : std::string_view();
      if (!idLooksRight(id)) {
        // Never replaced: the identifier is the account's password on this device.
        log::write("device: " + (text ? file.string() + " is damaged" : error) +
                   "; no device identifier (the file is left as it is)");
        return {};
      }
      id_ = id;
      return id_;
    }
    if (sodium_init() < 0) {
      log::write("device: libsodium failed to start; no device identifier");
      return {};
    }
    unsigned char raw[16];
    randombytes_buf(raw, sizeof raw);
    // 16 random bytes give 32 hex digits, plus one place for the terminating zero.
    char hex[sizeof raw * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
    std::string error;
    const auto result =
        files::writeAtomic(file, std::string(hex) + "\n", 0600, files::IfExists::Keep, &error);
    if (result == files::WriteResult::Failed) {
      log::write("device: cannot store the device identifier: " + error);
      return {};
    }
    if (result == files::WriteResult::Written) log::write("device: new device identifier made");
  }
  // Reached when both rounds found no file, even though a write had gone through.
  return {};
}

bool RecordingDevice::openLink(std::string_view url, LinkAction action, std::string_view package) {
  if (!isOpenableLink(url)) {
    refused.emplace_back(url);
    log::write("device: link refused (only http, https and store links open): \"" +
               std::string(url) + "\"");
    return false;
  }
  opened.push_back({std::string(url), action, std::string(package)});
  return true;
}

void RecordingDevice::shareText(std::string_view text, std::string_view subject,
                                std::string_view chooserTitle) {
  shared.push_back({std::string(text), std::string(subject), std::string(chooserTitle)});
}

}  // namespace kalvor::engine
