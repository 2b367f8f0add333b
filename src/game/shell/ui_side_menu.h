#pragma once

// UI_SideMenu: the drawer on the left edge with the music and sound switches,
// the back button and the profile button. A tab with an arrow slides it in and
// out; the arrow pulses now and then so a new player finds it. The switches are
// stored as integers ("MusicStat", "SoundStat": 1 on, 0 off) and applied to the
// sound manager's players.

#include <functional>

#include "engine/loop/routine.h"
#include "engine/scene/node.h"
#include "game/shell/screen.h"
#include "game/shell/sound_manager.h"

namespace kalvor {

class UI_SideMenu : public Screen {
 public:
  // Its own layer ("SideMenu", canvas, LayerOrder::SideMenu); the whole menu
  // starts hidden. `backAction` is the game flow's back action.
  UI_SideMenu(ShellContext context, SoundManager& sound, std::function<void()> backAction);

  // Reads "MusicStat" and "SoundStat" (default 1), applies both and starts the
  // arrow hint (once: a second call restarts it).
  void Start();
  // The whole side menu on screen or not (shown from tutorial phase 12 on).
  void Show();
  void Hide();
  // On screen now.
  bool shown() const;
  // While a mini-game board has the screen the menu steps aside: its tab
  // would stand over the board's left edge. Show and Hide meanwhile only say
  // whether it comes back when the board goes.
  void StepAside(bool aside);
  bool steppedAside() const { return aside_; }

  // Slides the drawer out or in; ignored while a slide runs.
  void OnSideButtonClicked();
  void OnMusicButtonClicked();
  void OnSoundButtonClicked();
  // The back action, then the drawer closes.
  void OnBackButtonClicked();
  // Nothing yet: the profile lives in the main menu's profile button.
  void OnProfileButtonClicked();

  int musicStat = 1, soundStat = 1;
  bool _sideMenuIsVisible = false;
  bool _clickIsAllowed = true;

  // The nodes, for the game's tutorial and its tests.
  engine::Node& sideMenu() const { return *panel_; }
  engine::Node& sideButton() const { return *arrow_; }
  engine::Node& musicButton() const { return *music_; }
  engine::Node& soundButton() const { return *sound_; }
  // Pulses of the arrow hint so far.
  int arrowPulses() const { return pulses_; }

 private:
  void ApplyMusic();
  void ApplySound();
  // The panel and its round buttons take touches only while the drawer is
  // open; the tab always does.
  void SetTouchable(bool on);
  engine::Routine ArrowHint();
  void PulseArrow();

  SoundManager& soundManager_;
  std::function<void()> backAction_;
  engine::Layer* layer_ = nullptr;
  engine::Node* panel_ = nullptr;
  engine::Node* arrow_ = nullptr;
  engine::Node* music_ = nullptr;
  engine::Node* sound_ = nullptr;
  engine::RoutineHandle hint_;
  int pulses_ = 0;
  bool wanted_ = false;
  bool aside_ = false;
};

}  // namespace kalvor
