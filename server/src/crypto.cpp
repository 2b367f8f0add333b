/*
 * Wraps libsodium for password hashing, SHA-256 digests and random tokens and codes. cryptoInit
 * has to succeed before the rest is used. Hashes and tokens leave as printable text.
 */
#include "crypto.h"

#include <sodium.h>

#include <cstring>
#include <stdexcept>

namespace kalvor::server {

// sodium_init returns 1 when it has already run, so a repeated call still counts as success.
bool cryptoInit() { return sodium_init() >= 0; }

std::string hashPassword(const std::string& password, HashCost cost) {
  // The interactive limits serve for a cost that is neither Min nor Moderate.
  unsigned long long ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
  size_t mem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
  if (cost == HashCost::Min) {
    ops = crypto_pwhash_OPSLIMIT_MIN;
    mem = crypto_pwhash_MEMLIMIT_MIN;
  } else if (cost == HashCost::Moderate) {
    ops = crypto_pwhash_OPSLIMIT_MODERATE;
    mem = crypto_pwhash_MEMLIMIT_MODERATE;
  }
  char out[crypto_pwhash_STRBYTES];
  // The resulting text holds the salt and the limits, so checkPassword needs no cost and older
  // hashes still verify after the cost changes.
  if (crypto_pwhash_str(out, password.data(), password.size(), ops, mem) != 0) {
    throw std::runtime_error("out of memory while hashing a password");
  }
  return out;
}

bool checkPassword(const std::string& hash, const std::string& password) {
  // STRBYTES includes the closing NUL, so a text of that size or more cannot be a hash made above.
  if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string sha256Hex(const std::string& text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

std::string randomToken() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  // Two hex digits a byte plus the closing NUL: 32 bytes give a 64-character token.
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

std::string randomCode(const char* alphabet, int length) {
  const auto n = static_cast<std::uint32_t>(std::strlen(alphabet));
  std::string out;
  // randombytes_uniform picks an index below n without the bias a plain modulo would bring.
  for (int k = 0; k < length; ++k) out += alphabet[randombytes_uniform(n)];
  return out;
}

std::string randomDigits(int length) { return randomCode("0123456789", length); }

}  // namespace kalvor::server
