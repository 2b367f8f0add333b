#include "engine/log.h"
#include "game/records/item_manager.h"
