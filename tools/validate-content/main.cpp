// validate-content [CONTENT_DIR] [--dictionary FILE] [--allow FILE]
// Prints every failure with its file and entry; exits 1 when there is any.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/log.h"
#include "game/content/content_loader.h"
#include "game/content/content_validator.h"

// Turns the command line into three paths, passes them to ContentValidator and prints the report
// it returns. Exit code 2 means validation never ran, because of a bad argument or no content
// directory, so callers can tell it from 1.
int main(int argc, char** argv) {
  std::filesystem::path contentDir;
  std::filesystem::path dictionary = kalvor::PersianDictionary::kDefaultFile;
  std::filesystem::path allowList;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option given last, with no value after it, skips this branch and, starting with a dash,
    // ends as an unknown argument.
    if ((arg == "--dictionary" || arg == "--allow") && i + 1 < argc) {
      (arg == "--dictionary" ? dictionary : allowList) = argv[++i];
    } else if (arg == "--help" || arg == "-h") {
      std::printf("usage: validate-content [CONTENT_DIR] [--dictionary FILE] [--allow FILE]\n");
      return 0;
    } else if (!arg.empty() && arg[0] != '-') {
      // The last directory wins: with "a b", only b is validated.
      contentDir = arg;
    } else {
      std::fprintf(stderr, "validate-content: unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  kalvor::engine::log::setEchoToStderr(false);
  if (contentDir.empty()) {
    const auto lookup = kalvor::ContentLoader::FindContentDir();
    if (!lookup.found()) {
      std::fprintf(stderr, "validate-content: %s\n", lookup.error.c_str());
      return 2;
    }
    contentDir = lookup.dir;
  }

  // Without --allow, allowList reaches Validate as an empty path.
  const kalvor::ContentValidator validator;
  const auto report = validator.Validate(contentDir, dictionary, allowList);
  for (const auto& w : report.warnings) std::printf("warning: %s\n", w.c_str());
  for (const auto& f : report.failures) std::printf("FAIL: %s\n", f.c_str());
  std::printf("validate-content: %s: %zu failure(s), %zu warning(s)\n",
              contentDir.generic_string().c_str(), report.failures.size(), report.warnings.size());
  // Only ok() decides between 0 and 1 here.
  return report.ok() ? 0 : 1;
}
