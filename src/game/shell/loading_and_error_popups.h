#pragma once

// LoadingAndErrorPopups: the splash, the first-start intro, the first-loading
// doors, the loading overlay and the error boxes.
//
// Start-up: the splash shows at once; HideSplashScreen() fades it and either
// plays the intro (first start) or opens the doors onto the main menu.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/loop/routine.h"
#include "game/shell/back_keys.h"
#include "game/shell/screen.h"

namespace kalvor {

class LoadingAndErrorPopups : public Screen {
 public:
  static constexpr double kSplashHideSeconds = 0.5;
  static constexpr double kShadowFadeSeconds = 3.0;
  static constexpr double kDoorsDelaySeconds = 0.6;
  static constexpr double kDoorsSeconds = 3.0;
  static constexpr float kDoorTravel = 600;
  static constexpr double kIntroStepSeconds = 4.0;
  // The intro's pictures, each with its line of the story.
  static constexpr std::size_t kIntroSteps = 3;

  struct Actions {
    std::function<void()> initializeHud;
    std::function<void()> loadMainMenu;
    std::function<void()> playIntroMusic;
    std::function<void()> playLineSound;
  };

  // `popupLayer` is the popup manager's layer: the overlay and the error
  // boxes open there, over the dark background.
  LoadingAndErrorPopups(ShellContext context, engine::Layer& popupLayer, BackKeys& backKeys,
                        Actions actions);
  ~LoadingAndErrorPopups() override;

  // Shows the splash whole, with its title's entrance; a hide still fading
  // is called off.
  void ShowSplashScreen();
  void HideSplashScreen();
  bool splashEntranceFinished() const { return entranceFinished_; }
  bool splashShown() const;

  void ShowLoadingMessage(std::string_view text);
  void CloseLoadingScreen();
  bool loadingShown() const;

  void ShowErrorMessage(std::string_view text);
  int openErrorBoxes() const;

  // The story's lines, one per picture (content; without them the pictures
  // play on their own).
  void SetIntroLines(std::vector<std::string> lines);
  bool introShown() const;
  std::string introText() const;
  // The intro's next picture (a tap does the same); after the last one the
  // intro ends.
  void PlayNext();
  bool firstLoadingClosed() const { return firstLoadingClosed_; }
  // The palace doors have slid off the screen: touches reach the main menu.
  bool doorsOpened() const { return doorsOpened_; }

 private:
  struct ErrorBox;
  void BuildSplash();
  void BuildIntro();
  void BuildLoading(engine::Layer& popupLayer);
  engine::Routine HideSplash();
  void CheckIntro();
  void CloseFirstLoading();
  engine::Routine IntroTimer();
  void ShowIntroStep(int step);
  void EndIntro();
  void CloseError(ErrorBox* box);

  Actions actions_;
  BackKeys& backKeys_;
  engine::Layer* splashLayer_ = nullptr;
  engine::Layer* introLayer_ = nullptr;
  engine::NodeRef splashPicture_;
  engine::NodeRef titleGroup_;
  engine::NodeRef shadow_;
  engine::NodeRef leftDoor_;
  engine::NodeRef rightDoor_;
  engine::NodeRef particle_;
  engine::NodeRef loading_;
  engine::NodeRef errors_;
  engine::NodeRef introPicture_;
  engine::NodeRef introText_;
  std::vector<std::unique_ptr<ErrorBox>> errorBoxes_;
  std::vector<std::string> introLines_;
  int introStep_ = -1;
  engine::RoutineHandle introTimer_;
  engine::RoutineHandle hiding_;
  bool firstLoadingClosed_ = false;
  bool doorsOpened_ = false;
  bool entranceFinished_ = false;
};

}  // namespace kalvor
