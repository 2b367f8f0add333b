#pragma once

// UIVotePopup: the rating prompt offered at a few stairs. It shows itself the
// first time it is asked in a run and afterwards on every fourth request; the
// rate button stores that the player voted and opens the store's rating page.

#include <string_view>

#include "game/core/shared_enums.h"
#include "game/shell/popup_manager.h"

namespace kalvor {

class UIVotePopup : public Screen {
 public:
  static constexpr std::string_view kBazzarLink = "bazaar://details?id=com.Brantel.Kalvor";
  static constexpr std::string_view kBazzarPackage = "com.farsitel.bazaar";
  static constexpr std::string_view kMyketLink = "myket://comment?id=com.Brantel.Kalvor";
  static constexpr int kRequestsBetweenShows = 3;

  UIVotePopup(ShellContext context, PopupManager& popups,
              BuildStoreTarget storeTarget = kBuildStoreTarget);

  void ShowVotePopup();
  void OnRateClicked();
  void OnLaterClicked();

  bool open() const;
  bool votePopupShown = false;
  int stairAttemptNumber = 0;
  BuildStoreTarget storeTarget;

 private:
  void PopIn();

  PopupManager& popups_;
  PopupManager::Panel& panel_;
};

}  // namespace kalvor
