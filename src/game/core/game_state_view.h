#pragma once

// The game as a player sees it, for tools that play it from outside (the
// control channel of the front end) and for tests: the screen, the popups
// open, the tutorial's dialog, finger and ring, the balances, the stair and
// the map. Building it reads the game's objects and changes nothing.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "game/core/shared_enums.h"

namespace kalvor {

class Game;

nlohmann::ordered_json GameStateView(Game& game);
// The same on one line of JSON.
std::string GameStateLine(Game& game);

std::string_view toString(LoadingState state);

}  // namespace kalvor
