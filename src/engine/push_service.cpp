/*
 * Stores the latest user id and appends each tag in call order, duplicates included, writing one
 * log line per call.
 */
#include "engine/push_service.h"

#include "engine/log.h"

namespace kalvor::engine {

void LoggingPush::login(std::string_view id) {
  userId = id;
  log::write("push: log in as \"" + userId + "\"");
}

void LoggingPush::addTag(std::string_view key, std::string_view value) {
  tags.emplace_back(key, value);
  log::write("push: tag \"" + std::string(key) + "\" = \"" + std::string(value) + "\"");
}

}  // namespace kalvor::engine
