#pragma once

#include "engine/services.h"

namespace kalvor {

// The platform services of the running game. Game (or a test fixture) sets
// them once before any controller starts; controllers read them from here.
engine::Services& platform();
void setPlatform(const engine::Services& services);

}  // namespace kalvor
