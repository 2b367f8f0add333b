/*
 * Parses the arguments and runs the game, exiting with 2 for refused arguments, 1 for an
 * exception, and otherwise with what run() returns.
 */
#include <exception>
#include <iostream>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/command_line.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  const auto line = kalvor::app::parseCommandLine(args, kalvor::app::processEnvironment());
  if (!line.options) {
    std::cerr << "kalvor: " << line.error << "\n" << kalvor::app::usageText();
    return 2;
  }
  // Construction is covered as well as the run.
  try {
    kalvor::app::App app(*line.options);
    return app.run();
  } catch (const std::exception& e) {
    std::cerr << "kalvor: stopped by an unexpected error: " << e.what() << '\n';
    return 1;
  }
}
