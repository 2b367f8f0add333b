/*
 * Runs commands from an input stream against a scene, one line at a time, and writes one answer
 * for each. beforeFrame() advances the driver and returns while steps remain; once they are done
 * it answers the open command and reads the next line. run() answers at once what needs no frames;
 * otherwise it sets busy_, and a later beforeFrame() answers.
 */
#include "app/control_channel.h"

#include <istream>
#include <ostream>

#include "app/script.h"

namespace kalvor::app {

namespace {

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// The parser names the line; here every line is line 1.
std::string withoutLineNumber(const std::string& error) {
  constexpr std::string_view prefix = "line 1: ";
  return error.starts_with(prefix) ? error.substr(prefix.size()) : error;
}

// One line on the wire: a message never breaks the answer's framing.
std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

ControlChannel::ControlChannel(std::istream& in, std::ostream& out, engine::Scene& scene, Host host)
    : in_(in), out_(out), driver_(scene), host_(std::move(host)) {}

void ControlChannel::answer(const std::optional<std::string>& error) {
  if (error)
    out_ << "error " << oneLine(*error) << '\n';
  else
    out_ << "ok\n";
  // Flushed so that a tool waiting for its answer has it before the next getline() blocks.
  out_.flush();
}

bool ControlChannel::run(const std::string& text) {
  const std::string_view line = trim(text);
  if (line == "state") {
    if (host_.state) out_ << host_.state() << '\n';
    answer(std::nullopt);
    return false;
  }
  Script script = parseScript(line);
  if (script.error) {
    answer(withoutLineNumber(*script.error));
    return false;
  }
  if (script.commands.empty()) {  // a blank line or a comment
    answer(std::nullopt);
    return false;
  }
  const ScriptCommand& command = script.commands.front();
  if (command.kind == ScriptCommand::Kind::Quit) {
    answer(std::nullopt);
    status_ = Status::Quit;
    return false;
  }
  // What the command prints goes to out_ first, so it precedes the "ok".
  if (auto failure = executeCommand(command, driver_, host_, out_)) {
    answer(failure->why);
    return false;
  }
  if (driver_.idle()) {
    answer(std::nullopt);
    return false;
  }
  busy_ = true;
  // An error left from an earlier command must not become this one's answer.
  busyError_.reset();
  return true;
}

ControlChannel::Status ControlChannel::beforeFrame() {
  while (status_ == Status::Running) {
    const bool stepsLeft = driver_.beforeFrame();
    // Taken even when not busy, but kept only for an open command.
    if (auto failure = driver_.takeFailure(); failure && busy_) busyError_ = *failure;
    if (stepsLeft) return status_;
    if (busy_) {
      busy_ = false;
      answer(busyError_);
    }
    std::string line;
    // This read blocks, which is what holds the game still between commands.
    if (!std::getline(in_, line)) {
      status_ = Status::Ended;
      break;
    }
    run(line);
  }
  return status_;
}

}  // namespace kalvor::app
