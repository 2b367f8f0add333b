#pragma once

// DialogAnimationHandler: the dialog panel with its speaker. It opens with the
// speaker standing on one side (mirrored on the left) and the name label on
// the other, bounces once if the player has not answered after a while, and
// either makes way for the next dialog or closes.

#include <functional>
#include <string>

#include "game/shell/screen.h"
#include "game/tutorial/speakers.h"

namespace kalvor {

class DialogAnimationHandler : public Screen {
 public:
  static constexpr std::string_view kContinueText = "ادامه";
  static constexpr double kAttentionSeconds = 7.0;
  static constexpr double kNextReadySeconds = 0.5;
  static constexpr double kEndReadySeconds = 1.0;

  // `onContinue` runs when the player taps the continue button.
  DialogAnimationHandler(ShellContext context, engine::Node& parent,
                         std::function<void()> onContinue);

  void ShowDialogBox(Speakers speaker, std::string text, bool standPositionIsRight);
  // The next dialog follows: bounce, texts cleared, `ready` after 0.5 s.
  void HideDialog(std::function<void()> ready);
  // The last one: everything hides, the panel closes and `ready` runs after 1 s.
  void EndDialog(std::function<void()> ready);

  bool open() const;
  Speakers speaker() const { return speaker_; }
  bool standsRight() const { return standsRight_; }
  int attentionBounces() const { return attentionBounces_; }
  engine::Node& root() const { return *root_.get(); }

 private:
  engine::Routine Open(Speakers speaker, std::string text, bool right, int generation);
  engine::Routine Attention(int generation);
  engine::Routine After(double seconds, std::function<void()> then, bool close);
  void ClearTexts();

  engine::NodeRef root_, panel_, character_, name_, text_, continue_;
  Speakers speaker_ = Speakers::Kalvor_Happy;
  bool standsRight_ = true;
  int generation_ = 0;
  int attentionBounces_ = 0;
  std::function<void()> onContinue_;
};

}  // namespace kalvor
