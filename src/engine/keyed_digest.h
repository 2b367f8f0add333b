#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kalvor::engine {

// A keyed digest (BLAKE2b, 256 bits) in lowercase hex: the same for the same key and text,
// and nothing of the key can be read from it. Empty when libsodium cannot start.
std::string keyedDigestHex(std::string_view key, std::string_view text);

// `bytes` bytes from the system's random source in lowercase hex, for a value that must differ
// wherever it is drawn (a seeded game random repeats in two copies of one data folder). Empty
// when libsodium cannot start.
std::string randomHex(std::size_t bytes);

}  // namespace kalvor::engine
