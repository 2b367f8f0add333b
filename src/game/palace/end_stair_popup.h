#pragma once

// EndStairPopup: what the excited minister says when the player touches a
// stair beyond the last map.

#include <string_view>

namespace kalvor {

class TutorialAndDialogManager;

class EndStairPopup {
 public:
  static constexpr std::string_view kLastStairText =
      "هاها! از این بالاتر هنوز پله‌ای ساخته نشده، کالور!\n"
      "تا پله‌های تازهٔ کاخ آماده شوند صبر کن؛ آن‌وقت دوباره با هم روبه‌رو می‌شویم.";

  explicit EndStairPopup(TutorialAndDialogManager& dialogs) : dialogs_(dialogs) {}
  void ShowLastStairDialog();
  // The button on top of the final tower.
  void OnFinalTowerTouched();

 private:
  TutorialAndDialogManager& dialogs_;
};

}  // namespace kalvor
