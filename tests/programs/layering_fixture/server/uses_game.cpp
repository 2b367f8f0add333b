#include "game/records/player_inventory.h"
