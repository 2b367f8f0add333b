#include <SDL.h>

#include "app/window.h"
#include "game/records/item_manager.h"
