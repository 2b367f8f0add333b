#pragma once

#include <string>
#include <string_view>

namespace kalvor::engine {

// A keyed digest (BLAKE2b, 256 bits) in lowercase hex: the same for the same key and text,
// and nothing of the key can be read from it. Empty when libsodium cannot start.
std::string keyedDigestHex(std::string_view key, std::string_view text);

}  // namespace kalvor::engine
