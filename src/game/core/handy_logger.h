#pragma once

// The developers' debug logger. Everything goes to the engine's debug log
// (stderr and <data dir>/debug.log, secrets masked); nothing here reaches the player.
//
// Game code (src/game) logs through HandyLogger: Log(text) for a line,
// Log(text, "red") for a fault, and ShowLog silences the game's lines at
// once. engine::log::write is the engine's and the front end's route, and
// the sink this one writes into.

#include <string_view>

namespace kalvor {

class HandyLogger {
 public:
  static HandyLogger& Reference();

  // Off silences both Log forms; WhoCalledMethod always writes.
  bool ShowLog = true;

  void Log(std::string_view text) const;
  // Writes "<color=" + colour + ">" + text + "</color>".
  void Log(std::string_view text, std::string_view colour) const;
  // Writes the name of the method that called it, framed so it stands out.
  // The builtin, not std::source_location: clang 14 (the fuzz build) has no
  // std::source_location over libstdc++.
  void WhoCalledMethod(const char* callerFunction = __builtin_FUNCTION()) const;

  // "void kalvor::Board::Start(int)" -> "Start".
  static std::string_view MethodName(std::string_view functionSignature);
};

}  // namespace kalvor
