/*
 * Encrypts strings with libsodium under a key kept in its own file, and gives them back as text:
 * kPrefix, then base64 of nonce, authentication tag and ciphertext. seal() and open() both go
 * through loadKey() first, but only seal() lets it create the key file. In loadKey() the states
 * Ready and Broken are final, while Missing is checked again on the next call.
 */
#include "engine/secret_box.h"

#include <sodium.h>
#include <sys/stat.h>

#include <system_error>
#include <vector>

#include "engine/files.h"
#include "engine/log.h"

namespace kalvor::engine {

static_assert(crypto_secretbox_KEYBYTES == 32);

namespace {
bool sodiumReady() {
  // sodium_init() returns 1 when the library is already running, which counts as ready; only a
  // negative result is a failure.
  static const bool ready = sodium_init() >= 0;
  return ready;
}
}  // namespace

SecretBox::SecretBox(std::filesystem::path keyFile) : keyFile_(std::move(keyFile)) {}

// sodium_memzero() is used because a plain memset before the end of an object's life may be
// optimised away.
SecretBox::~SecretBox() { sodium_memzero(key_.data(), key_.size()); }

bool SecretBox::keyFileExists() const {
  std::error_code ec;
  // An error during the check reads as "no file" here, whereas loadKey() treats it as an existing
  // file.
  return std::filesystem::exists(keyFile_, ec);
}

bool SecretBox::loadKey(bool createIfMissing) {
  if (state_ == KeyState::Ready) return true;
  if (state_ == KeyState::Broken) return false;
  if (!sodiumReady()) {
    log::write("prefs: libsodium failed to start; secret values cannot be stored or read");
    state_ = KeyState::Broken;
    return false;
  }

  // The first pass may create the file and the second reads it back; an existing file is settled
  // in the first pass.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::error_code ec;
    // An error counts as existing, so a path that cannot be examined ends as Broken instead of
    // getting a new key.
    const bool exists = std::filesystem::exists(keyFile_, ec) || ec;
    if (exists) {
      std::string error;
      const auto bytes = files::readAll(keyFile_, &error);
      if (!bytes || bytes->size() != key_.size()) {
        // Never replaced: a new key would make every sealed value unreadable for good.
        log::write("prefs: key file " + keyFile_.string() +
                   (bytes ? " is damaged (wrong size)" : " cannot be read (" + error + ")") +
                   "; secret values cannot be read or stored until it is repaired");
        state_ = KeyState::Broken;
        return false;
      }
      std::copy(bytes->begin(), bytes->end(), key_.begin());
      struct stat st {};
      // The mask 077 picks the group and other bits: 0644 leaves 044 and is tightened, 0600 leaves
      // 0 and passes.
      if (::stat(keyFile_.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
        log::write("prefs: key file " + keyFile_.string() + " was readable by others; now 0600");
        ::chmod(keyFile_.c_str(), 0600);
      }
      state_ = KeyState::Ready;
      return true;
    }
    if (!createIfMissing) {
      // Logged only on the first miss, so opening many sealed values does not repeat the line.
      if (state_ != KeyState::Missing) {
        log::write("prefs: no key file at " + keyFile_.string() + "; sealed values cannot be read");
      }
      state_ = KeyState::Missing;
      return false;
    }

    std::string error;
    if (!files::ensurePrivateDir(keyFile_.parent_path(), &error)) {
      log::write("prefs: " + error + "; secret values are not stored");
      // state_ stays as it was, so the next seal() tries again.
      return false;
    }
    std::array<unsigned char, 32> fresh{};
    crypto_secretbox_keygen(fresh.data());
    const std::string_view bytes(reinterpret_cast<const char*>(fresh.data()), fresh.size());
    // Keep matters when two processes start together: replacing the other's key would lock
    // whatever it had already sealed. The fresh key is wiped and never used directly.
    const auto result = files::writeAtomic(keyFile_, bytes, 0600, files::IfExists::Keep, &error);
    sodium_memzero(fresh.data(), fresh.size());
    if (result == files::WriteResult::Failed) {
      log::write("prefs: cannot create key file: " + error + "; secret values are not stored");
      return false;
    }
    if (result == files::WriteResult::Written) {
      log::write("prefs: created key file " + keyFile_.string());
    }
    // Read back what is on disk, ours or one written meanwhile by another process.
  }
  return false;
}

std::optional<std::string> SecretBox::seal(std::string_view plain) {
  if (!loadKey(true)) return std::nullopt;
  // Sized for nonce (24 bytes), tag (16) and text, so 5 bytes of text make a box of 45, or 60
  // base64 characters.
  std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                 plain.size());
  unsigned char* nonce = box.data();
  // Each seal needs a new nonce, since reusing one under the same key breaks the secrecy. It is
  // not secret itself and travels in front for open() to use.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                        key_.data());
  const std::size_t b64Len = sodium_base64_ENCODED_LEN(box.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string out(kPrefix);
  const std::size_t head = out.size();
  out.resize(head + b64Len);
  sodium_bin2base64(out.data() + head, b64Len, box.data(), box.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(head + b64Len - 1);  // drop the terminating NUL
  return out;
}

std::optional<std::string> SecretBox::open(std::string_view sealed) {
  if (!isSealed(sealed)) return std::nullopt;
  if (!loadKey(false)) return std::nullopt;
  const std::string_view b64 = sealed.substr(kPrefix.size());
  // An upper bound, trimmed by boxLen later: 60 characters give 48 bytes of room for 45. The extra
  // 3 cover a length that is not a multiple of 4.
  std::vector<unsigned char> box(b64.size() / 4 * 3 + 3);
  std::size_t boxLen = 0;
  // The minimum length also protects the unsigned subtractions below from wrapping. A box of
  // exactly 40 bytes is valid and holds an empty string.
  if (sodium_base642bin(box.data(), box.size(), b64.data(), b64.size(), nullptr, &boxLen, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      boxLen < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    log::write("prefs: a sealed value is damaged (bad encoding)");
    return std::nullopt;
  }
  const std::size_t cipherLen = boxLen - crypto_secretbox_NONCEBYTES;
  std::string plain(cipherLen - crypto_secretbox_MACBYTES, '\0');
  // The tag is verified before anything is decrypted, so a changed byte or another key fails here
  // and no partial text is returned.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                 box.data() + crypto_secretbox_NONCEBYTES, cipherLen, box.data(),
                                 key_.data()) != 0) {
    log::write("prefs: a sealed value does not open (damaged, or sealed under another key)");
    return std::nullopt;
  }
  return plain;
}

}  // namespace kalvor::engine
