/*
 * Formats the game's debug lines and hands them to the engine's log. One shared instance holds the
 * ShowLog switch, which both Log forms test before doing any work.
 */
#include "game/core/handy_logger.h"

#include <string>

#include "engine/log.h"

namespace kalvor {

HandyLogger& HandyLogger::Reference() {
  static HandyLogger logger;
  return logger;
}

void HandyLogger::Log(std::string_view text) const {
  if (!ShowLog) return;
  engine::log::write(text);
}

void HandyLogger::Log(std::string_view text, std::string_view colour) const {
  if (!ShowLog) return;
  std::string line;
  // The 16 is the fixed markup: 7 for the opening tag, 1 for its ">" and 8 for the closing tag.
  line.reserve(text.size() + colour.size() + 16);
  line.append("<color=").append(colour).append(">").append(text).append("</color>");
  engine::log::write(line);
}

void HandyLogger::WhoCalledMethod(const char* callerFunction) const {
  // Not under ShowLog: the switch silences the two Log forms only.
  std::string line = "====================> ";
  line.append(MethodName(callerFunction)).append(" <====================");
  engine::log::write(line);
}

// The result is a view into the given text and lives no longer than it does.
std::string_view HandyLogger::MethodName(std::string_view signature) {
  // Cut the parameter list (the first '(' at template depth 0), then the qualifiers.
  int depth = 0;
  std::size_t end = signature.size();
  for (std::size_t i = 0; i < signature.size(); ++i) {
    const char c = signature[i];
    if (c == '<') ++depth;
    if (c == '>' && depth > 0) --depth;
    if (c == '(' && depth == 0 && i > 0) {
      end = i;
      break;
    }
  }
  std::string_view head = signature.substr(0, end);
  depth = 0;
  std::size_t begin = 0;
  // Read backwards, so ">" opens a template level and "<" closes it. "A::Get<B::C>" stops at the
  // "::" before Get and gives "Get<B::C>".
  for (std::size_t i = head.size(); i-- > 0;) {
    const char c = head[i];
    if (c == '>') ++depth;
    if (c == '<' && depth > 0) --depth;
    if (depth == 0 && (c == ' ' || (c == ':' && i > 0 && head[i - 1] == ':'))) {
      begin = i + 1;
      break;
    }
  }
  head = head.substr(begin);
  // A head that ends in a space, as from "Start ()", leaves nothing, so the whole signature is
  // returned.
  return head.empty() ? signature : head;
}

}  // namespace kalvor
