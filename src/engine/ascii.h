#pragma once

// Locale-free ASCII case folding, for protocol words (schemes, header and field names).

namespace kalvor::engine {

constexpr char asciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace kalvor::engine
