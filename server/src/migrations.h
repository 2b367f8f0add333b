// The versioned migrations of server/migrations/, embedded at build time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalvor::server {

struct Migration {
  int version;
  std::string_view name;
  std::string_view sql;
};

const std::vector<Migration>& migrations();

// Fills the dialect placeholders of a migration: {{ID}} (an auto-numbered primary key),
// {{BLOB}} (bytes).
std::string renderMigration(std::string_view sql, const std::string& dialect);

}  // namespace kalvor::server
