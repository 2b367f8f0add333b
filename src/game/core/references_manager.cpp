/*
 * Defines the one registry pointer, null until a game sets it.
 */
#include "game/core/references_manager.h"

namespace kalvor {

ReferencesManager* ReferencesManager::Reference = nullptr;

}  // namespace kalvor
