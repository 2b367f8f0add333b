#pragma once

// The developers' debug logger. Everything goes to the engine's debug log
// (stderr and <data dir>/debug.log, secrets masked); nothing here reaches the player.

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
