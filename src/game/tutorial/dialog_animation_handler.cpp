/*
 * Keeps one dialog box alive and refills it for each dialog instead of building a new one.
 * Showing, hiding and ending a dialog each raise a shared generation counter. The routines that
 * wait in between carry the number they began with, so a late step that finds a newer number
 * leaves the box alone. Texts vanish as soon as a dialog is answered, while the caller's callback
 * comes after a fixed delay, which gives the animations time to play.
 */
#include "game/tutorial/dialog_animation_handler.h"

#include "engine/scene/space.h"
#include "game/shell/ui_animations.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {

using engine::Vec2;

// Layout (canvas units, y up): the panel across the lower screen, the speaker
// standing on its top edge at one side, the name plate on the other.
constexpr Vec2 kPanelSize{1000, 520};
constexpr Vec2 kPanelPosition{540, 370};
constexpr Vec2 kCharacterSize{400, 400};
constexpr float kCharacterY = 810;
constexpr float kRightX = 800;
constexpr float kLeftX = 280;
constexpr Vec2 kNameSize{420, 110};
constexpr float kNameY = 650;
constexpr float kNameFontSize = 50;
constexpr Vec2 kTextPosition{540, 410};
constexpr float kTextFontSize = 44;
constexpr float kTextWidth = 860;
constexpr Vec2 kContinueSize{280, 100};
constexpr Vec2 kContinuePosition{290, 130};  // where a right-to-left reader ends
constexpr float kContinueFontSize = 48;
constexpr float kBounceScale = 1.1f;
constexpr double kBounceUpSeconds = 0.2;
constexpr double kBounceBackSeconds = 0.15;
constexpr double kHideSeconds = 0.3;

}  // namespace

DialogAnimationHandler::DialogAnimationHandler(ShellContext context, engine::Node& parent,
                                               std::function<void()> onContinue)
    : Screen(context), onContinue_(std::move(onContinue)) {
  engine::Node& root = addRoot(parent, "DialogBox");
  root.setActive(false);
  root_ = &root;
  panel_ = &ui::picture(root, "DialogPanel", "DialogPanel", kPanelSize, kPanelPosition);
  // The first face comes from speaker_'s default initializer, which has already run when the
  // constructor body starts. Open sets the sprite again for each dialog.
  character_ = &ui::picture(root, "DialogCharacter", std::string(SpeakerFace(speaker_)),
                            kCharacterSize, {kRightX, kCharacterY});
  engine::Node& plate =
      ui::picture(root, "DialogNamePlate", "DialogNamePlate", kNameSize, {kLeftX, kNameY});
  name_ = &ui::label(plate, "DialogName", "", {0, 4},
                     {kNameFontSize, ui::kIvory, kNameSize.x * 0.9f, true});
  text_ = &ui::label(root, "DialogText", "", kTextPosition,
                     {kTextFontSize, ui::kInk, kTextWidth, false});
  engine::Node& next =
      ui::button(root, "DialogContinue", "Button", kContinueSize, kContinuePosition, kContinueText,
                 {kContinueFontSize, ui::kWhite, 0, true});
  continue_ = &next;
  onTap(next, [this](const engine::PointerEventData&) {
    if (onContinue_) onContinue_();
  });
}

// Stays true while EndDialog fades the box, because the root is deactivated only when After has
// waited. A caller that must ignore taps during that second needs its own flag.
bool DialogAnimationHandler::open() const {
  const engine::Node* r = root_.get();
  return r && r->activeSelf();
}

void DialogAnimationHandler::ShowDialogBox(Speakers speaker, std::string text,
                                           bool standPositionIsRight) {
  // Raised before the routine starts, so that waits of the previous dialog find a different
  // number. A box shown within the second after EndDialog is therefore not deactivated by the
  // older After.
  ++generation_;
  start(Open(speaker, std::move(text), standPositionIsRight, generation_));
}

engine::Routine DialogAnimationHandler::Open(Speakers speaker, std::string text, bool right,
                                             int generation) {
  speaker_ = speaker;
  standsRight_ = right;
  engine::Node& root = *root_.get();
  engine::Node& character = *character_.get();
  // The character and the name plate swap sides: standing right puts them at x 800 and 280,
  // standing left at 280 and 800.
  character.setPosition({right ? kRightX : kLeftX, kCharacterY});
  // Written for both sides, since a mirrored scale would otherwise stay from an earlier dialog on
  // the left. HideDialog reads the sign back from here.
  character.setScale(Vec2{right ? 1.f : -1.f, 1.f});
  if (engine::Node* plate = name_->parent()) plate->setPosition({right ? kLeftX : kRightX, kNameY});
  root.setActive(true);
  // An earlier EndDialog may have left the root partly or fully faded.
  root.setAlpha(1);
  root.setAsLastSibling();
  ui::setLabelText(*text_.get(), text);
  // ClearTexts empties the button's label too, so it has to be filled again for each dialog.
  if (engine::Node* label = continue_->find("Label")) ui::setLabelText(*label, kContinueText);
  ui::setLabelText(*name_.get(), SpeakerName(speaker));
  character.setSprite(std::string(SpeakerFace(speaker)), kCharacterSize);
  character.setActive(true);
  AnimateIn(tweens(), *panel_.get(), {0, 0.25f, 0, 40, AnimationDirection::BottomToUp});
  co_await engine::Wait{0.1};
  // Checked again after the wait, since the dialog may have been answered or replaced meanwhile.
  // The bounce thus comes about 7.1 s after opening: 0.1 here and 7.0 in Attention.
  if (generation == generation_) start(Attention(generation));
}

engine::Routine DialogAnimationHandler::Attention(int generation) {
  co_await engine::Wait{kAttentionSeconds};
  if (generation != generation_ || !open()) co_return;
  ++attentionBounces_;
  co_await own(tweens().punchScale(*root_.get(), {0.06f, 0.06f}, 0.4));
}

void DialogAnimationHandler::ClearTexts() {
  ui::setLabelText(*text_.get(), "");
  ui::setLabelText(*name_.get(), "");
  if (engine::Node* label = continue_->find("Label")) ui::setLabelText(*label, "");
}

void DialogAnimationHandler::HideDialog(std::function<void()> ready) {
  ++generation_;  // ends the attention bounce of this dialog
  engine::Node& character = *character_.get();
  const Vec2 previous = character.scale();
  // Keeps the mirroring during the bounce. On the left the scale goes from {-1, 1} to {-1.1, 1.1};
  // a plain 1.1 would turn the character round.
  const float facing = previous.x < 0 ? -1.f : 1.f;
  own(tweens().scale(character, Vec2{kBounceScale * facing, kBounceScale}, kBounceUpSeconds))
      .onComplete([this, previous] {
        // Fetched anew because the node may be gone by the time the first tween completes. Up and
        // back take 0.35 s, which ends before the 0.5 s callback.
        if (engine::Node* c = character_.get())
          own(tweens().scale(*c, previous, kBounceBackSeconds));
      });
  own(tweens().punchScale(*panel_.get(), {0.04f, 0.04f}, 0.3));
  ClearTexts();
  // The box stays active here, so the next ShowDialogBox takes over the same nodes without a gap.
  start(After(kNextReadySeconds, std::move(ready), false));
}

void DialogAnimationHandler::EndDialog(std::function<void()> ready) {
  ++generation_;
  // Changes only what speaker() reports; the sprite on screen keeps its face through the fade.
  speaker_ = Speakers::Kalvor_Happy;
  own(tweens().fade(*root_.get(), 0, kHideSeconds));
  ClearTexts();
  start(After(kEndReadySeconds, std::move(ready), true));
}

engine::Routine DialogAnimationHandler::After(double seconds, std::function<void()> then,
                                              bool close) {
  // Taken after the caller raised the counter, so it names the dialog being closed. Only the
  // closing step depends on it: the callback runs even if another dialog has opened since.
  const int generation = generation_;
  co_await engine::Wait{seconds};
  if (close && generation == generation_) {
    if (engine::Node* r = root_.get()) {
      r->setActive(false);
      r->setAlpha(1);
    }
  }
  if (then) then();
}

}  // namespace kalvor
