#pragma once

// StartFaultScreen: what the player sees when the game cannot start — damaged
// content or a data folder it cannot use. The message covers the window and
// takes every touch; nothing behind it runs, so the player is never left on a
// screen that looks playable but cannot be left.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/shell/screen.h"

namespace kalvor {

class StartFaultScreen : public Screen {
 public:
  static constexpr std::string_view kContentText =
      "محتوای بازی آسیب دیده است "
      "و بازی نمی‌تواند شروع شود. "
      "لطفاً بازی را دوباره نصب کن. "
      "خطا:";
  static constexpr std::string_view kDataFolderText =
      "بازی نمی‌تواند پوشهٔ ذخیره‌اش "
      "را به کار ببرد، پس شروع نمی‌شود "
      "تا چیزی از دست نرود. "
      "خطا:";
  static constexpr std::string_view kDamagedStoreText =
      "بازی ذخیره‌شده‌ات خوانده نمی‌شود. "
      "پرونده‌اش دست‌نخورده نگه داشته شد "
      "و بازی تازه‌ای هم ساخته نمی‌شود. "
      "خطا:";
  // At most this many fault lines are shown; the log holds them all.
  static constexpr std::size_t kShownFaults = 4;

  // `faults` name the file and the fault, one line each (as the log has them).
  StartFaultScreen(ShellContext context, std::string_view message,
                   const std::vector<std::string>& faults);

  const std::string& text() const { return text_; }

  // A way on from the message: a button under it.
  void Offer(std::string_view buttonText, std::function<void()> action);
  // Takes the button away again.
  void Withdraw();
  bool offered() const;
  // A line under the message (what the way on needs); empty: none.
  void SetNote(std::string_view note);
  std::string note() const;

 private:
  std::string text_;
  engine::NodeRef root_;
  engine::NodeRef note_;
  engine::NodeRef action_;
  engine::NodeRef actionLabel_;
  std::function<void()> onAction_;
};

}  // namespace kalvor
