/*
 * Builds a message that fills the screen, logs the faults behind it, and can carry one extra line
 * and one button. The constructor makes all the nodes up front, with the note and the button
 * inactive. Offer, Withdraw and SetNote then only change texts, active flags and the stored
 * action. The button's active flag is also the state that offered() reports.
 */
#include "game/core/start_fault_screen.h"

#include "engine/persian_digits.h"
#include "game/core/handy_logger.h"
#include "game/shell/layer_order.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {

constexpr engine::Color kShade{0.05f, 0.06f, 0.12f, 1};
constexpr engine::Vec2 kTextPosition{540, 1050};
constexpr float kTextWidth = 900;
constexpr engine::Vec2 kNotePosition{540, 560};
constexpr engine::Vec2 kActionPosition{540, 330};
constexpr engine::Vec2 kActionSize{620, 170};

}  // namespace

StartFaultScreen::StartFaultScreen(ShellContext context, std::string_view message,
                                   const std::vector<std::string>& faults)
    : Screen(context) {
  text_ = std::string(message);
  for (std::size_t i = 0; i < faults.size() && i < kShownFaults; ++i) text_ += "\n" + faults[i];
  // With 6 faults, the loop above adds the first 4 and this line adds "… (+2)", the 2 as a Persian
  // digit; with 4 or fewer nothing is added.
  if (faults.size() > kShownFaults)
    text_ += "\n… (+" + engine::toPersianDigits(std::to_string(faults.size() - kShownFaults)) + ")";
  HandyLogger::Reference().Log("The game cannot start: " + std::string(message));
  for (const std::string& f : faults) HandyLogger::Reference().Log("  " + f);
  engine::Layer& layer = addLayer("StartFault", engine::Space::Canvas, LayerOrder::StartFault);
  engine::Node& root = addRoot(layer.root(), "StartFault");
  root_ = &root;
  ui::screenFill(root, "StartFaultShade", kShade, /*swallowsTouches=*/true);
  engine::Node& text = ui::label(root, "StartFaultText", "", kTextPosition,
                                 {.fontSize = 44, .color = ui::kIvory, .boxWidth = kTextWidth});
  // The fault lines name files and errors as the log has them: their digits
  // stay as written ("prefs.sqlite3"); the message's own number is Persian.
  ui::setTypedText(text, text_);
  note_ = &ui::label(root, "StartFaultNote", "", kNotePosition,
                     {.fontSize = 40, .color = ui::kIvory, .boxWidth = kTextWidth});
  note_->setActive(false);
  action_ = &ui::button(root, "StartFaultAction", "MenuButton_Gold", kActionSize, kActionPosition);
  // Starts empty; Offer writes the text before it makes the button active.
  actionLabel_ = &ui::label(*action_.get(), "Label", "", {0, 4},
                            {.fontSize = 54, .color = ui::kWhite, .boxWidth = 560, .bold = true});
  action_->setActive(false);
  onTap(*action_.get(), [this](const engine::PointerEventData&) {
    // Once: the action may replace this screen.
    if (!offered() || !onAction_) return;
    // Runs a copy: the action may call Withdraw or destroy this screen, and either would clear
    // onAction_ while it is still running.
    auto action = onAction_;
    action();
  });
}

void StartFaultScreen::Offer(std::string_view buttonText, std::function<void()> action) {
  onAction_ = std::move(action);
  ui::setLabelText(*actionLabel_.get(), buttonText);
  action_->setActive(true);
}

void StartFaultScreen::Withdraw() {
  onAction_ = nullptr;
  action_->setActive(false);
}

bool StartFaultScreen::offered() const {
  const engine::Node* a = action_.get();
  return a && a->activeSelf();
}

void StartFaultScreen::SetNote(std::string_view note) {
  ui::setLabelText(*note_.get(), note);
  note_->setActive(!note.empty());
}

// A hidden note reads as empty, whatever text its label holds.
std::string StartFaultScreen::note() const {
  const engine::Node* n = note_.get();
  return n && n->activeSelf() ? ui::labelText(note_) : std::string();
}

}  // namespace kalvor
