/*
 * Keeps one engine::Services value in a function-local static, which setPlatform overwrites and
 * platform returns by reference.
 */
#include "game/core/platform.h"

namespace kalvor {

namespace {
engine::Services& current() {
  static engine::Services services;
  return services;
}
}  // namespace

engine::Services& platform() { return current(); }

void setPlatform(const engine::Services& services) { current() = services; }

}  // namespace kalvor
