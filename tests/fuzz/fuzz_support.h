#pragma once

// Shared by the fuzz targets: the input as text, a quiet log, and the checks
// every reader must pass. A failed check aborts, so libFuzzer keeps the input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/json_record.h"
#include "engine/log.h"

// Each target defines this; libFuzzer calls it, and so does the replay of the test run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace kalvor::fuzz {

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

inline void quietLog() {
  static const bool once = [] {
    engine::log::setEchoToStderr(false);
    return true;
  }();
  (void)once;
}

[[noreturn]] inline void fail(std::string_view what) {
  std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

inline void check(bool ok, std::string_view what) {
  if (!ok) fail(what);
}

// A record that reads must write nlohmann's text for it, and that text must read
// back to the same record: what the game saves it must be able to load.
template <class T>
void roundTrips(std::string_view text, const char* type) {
  auto first = engine::parseRecord<T>(text);
  if (!first) return;
  const std::string written = engine::toJsonText(*first);
  if (written != engine::domJsonText(*first)) {
    fail(std::string(type) + ": the writer and nlohmann disagree: " + written);
  }
  auto second = engine::parseRecord<T>(written);
  if (!second) fail(std::string(type) + ": a written record does not read back: " + second.error);
  if (engine::toJsonText(*second) != written) {
    fail(std::string(type) + ": a written record reads back different: " + written);
  }
}

}  // namespace kalvor::fuzz
