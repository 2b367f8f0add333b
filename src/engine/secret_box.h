#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kalvor::engine {

// Encryption at rest for the prefs store: libsodium secretbox under a random key
// kept in a file readable by its owner only. Sealed texts read
// "enc:v1:" + base64(nonce || ciphertext).
class SecretBox {
 public:
  static constexpr std::string_view kPrefix = "enc:v1:";

  explicit SecretBox(std::filesystem::path keyFile);
  ~SecretBox();
  SecretBox(const SecretBox&) = delete;
  SecretBox& operator=(const SecretBox&) = delete;

  static bool isSealed(std::string_view stored) { return stored.starts_with(kPrefix); }

  // Creates the key file on first use. Nothing (and a log line) when no key can be had.
  std::optional<std::string> seal(std::string_view plain);
  // Never creates a key. Nothing (and a log line) for a wrong key or a damaged text.
  std::optional<std::string> open(std::string_view sealed);

  bool keyFileExists() const;
  const std::filesystem::path& keyFile() const { return keyFile_; }

 private:
  enum class KeyState { NotLoaded, Ready, Missing, Broken };
  bool loadKey(bool createIfMissing);

  std::filesystem::path keyFile_;
  KeyState state_ = KeyState::NotLoaded;
  std::array<unsigned char, 32> key_{};
};

}  // namespace kalvor::engine
