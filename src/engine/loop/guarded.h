// Runs game code called from the engine (callbacks, handlers, component
// hooks) so that a throw is logged and stops there: exceptions never leave
// the frame loop.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "engine/log.h"

namespace kalvor::engine {

template <class F>
bool guarded(std::string_view where, F&& f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    log::write(std::string(where) + " threw: " + e.what());
  } catch (...) {
    log::write(std::string(where) + " threw");
  }
  return false;
}

}  // namespace kalvor::engine
