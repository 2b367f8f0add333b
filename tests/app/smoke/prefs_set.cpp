// Writes stored values into a data folder's prefs before a headless run, so a
// script can start from a given point of the game (a finished tutorial).
//   kalvor_prefs_set DATA_DIR KEY=TEXT [KEY=#INT ...]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/files.h"
#include "engine/prefs_store.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kalvor_prefs_set DATA_DIR KEY=TEXT [KEY=#INT ...]\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::string why;
  if (!kalvor::engine::files::ensurePrivateDir(dir, &why)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], why.c_str());
    return 1;
  }
  auto prefs = kalvor::engine::openSqlitePrefs(dir);
  // The game keeps the account profile sealed: so does a prepared store.
  prefs->markSecret("profileData");
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) {
      std::fprintf(stderr, "not KEY=VALUE: %s\n", argv[i]);
      return 2;
    }
    const std::string key = arg.substr(0, eq);
    const std::string value = arg.substr(eq + 1);
    if (!value.empty() && value[0] == '#')
      prefs->setInt(key, std::atoi(value.c_str() + 1));
    else
      prefs->setString(key, value);
  }
  return 0;
}
