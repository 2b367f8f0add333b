/*
 * Turns a key and a text, or fresh random bytes, into lowercase hex through libsodium. Both
 * functions ask sodiumReady() first and return an empty string when the library did not start. The
 * outcome of that start is the only state kept between calls.
 */
#include "engine/keyed_digest.h"

#include <sodium.h>

#include <array>
#include <vector>

#include "engine/log.h"

namespace kalvor::engine {

namespace {

bool sodiumReady() {
  // sodium_init() gives 1 when the library is already running, so only a negative result is a
  // failure.
  static const bool ready = sodium_init() >= 0;
  if (!ready) log::write("libsodium failed to start: no keyed digest, no random value");
  return ready;
}

}  // namespace

std::string keyedDigestHex(std::string_view key, std::string_view text) {
  if (!sodiumReady()) return {};
  const auto bytes = [](std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
  };
  // A key of any length: its own digest is the key of the second.
  std::array<unsigned char, crypto_generichash_KEYBYTES> k{};
  crypto_generichash(k.data(), k.size(), bytes(key), key.size(), nullptr, 0);
  std::array<unsigned char, crypto_generichash_BYTES> out{};
  crypto_generichash(out.data(), out.size(), bytes(text), text.size(), k.data(), k.size());
  sodium_memzero(k.data(), k.size());
  std::array<char, crypto_generichash_BYTES * 2 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), out.data(), out.size());
  // sodium_bin2hex ends the text with a zero character: 32 bytes fill 65 chars, of which 64 are
  // returned.
  return std::string(hex.data(), hex.size() - 1);
}

std::string randomHex(std::size_t bytes) {
  if (!sodiumReady() || bytes == 0) return {};
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  std::vector<char> hex(bytes * 2 + 1);
  sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
  return std::string(hex.data(), bytes * 2);
}

}  // namespace kalvor::engine
