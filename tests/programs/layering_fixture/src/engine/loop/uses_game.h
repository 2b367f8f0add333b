#pragma once

#include "game/records/item_manager.h"
