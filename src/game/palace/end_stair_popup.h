#pragma once

// EndStairPopup: what the excited minister says when the player touches a
// stair beyond the last map.

#include <string_view>

namespace kalvor {

class TutorialAndDialogManager;

class EndStairPopup {
 public:
  static constexpr std::string_view kLastStairText =
      "هاها! بالاتر از این، هنوز پله‌ای ساخته نشده، "
      "کالور!\n"
      "صبر کن تا پله‌های تازهٔ کاخ آماده شوند.";

  explicit EndStairPopup(TutorialAndDialogManager& dialogs) : dialogs_(dialogs) {}
  void ShowLastStairDialog() const;
  // The button on top of the final tower.
  void OnFinalTowerTouched() const;

 private:
  TutorialAndDialogManager& dialogs_;
};

}  // namespace kalvor
