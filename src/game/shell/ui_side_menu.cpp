/*
 * Builds a drawer on the left screen edge once, in the constructor; after that, taps change only
 * flags, node properties and tweens. Layer visibility follows wanted_ and aside_, while the slide
 * is guarded by _clickIsAllowed and _sideMenuIsVisible. The two sound switches are integers,
 * applied to the sound manager first and then written to the preferences. Start comes after
 * construction, because it loads the stored switches and launches the timed arrow pulses.
 */
#include "game/shell/ui_side_menu.h"

#include <utility>

#include "engine/loop/ease.h"
#include "engine/prefs_store.h"
#include "game/core/tags_and_prefs.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {

using engine::Vec2;

// Layout (canvas units, y up). The panel art is flush with the left edge when
// the drawer is open; closed, half of it stays on screen, faint.
constexpr Vec2 kPanelSize{220, 760};
constexpr float kPanelY = 960;
constexpr float kSlideDistance = 110;
// Positions are node centres: 220 / 2 - 110 = 0 puts the closed panel's middle on the screen edge.
// Open, the centre is at 110 and the left side at 0.
constexpr float kHiddenX = kPanelSize.x / 2 - kSlideDistance;
constexpr float kShownX = kHiddenX + kSlideDistance;
// The tab sits on the panel's gold right edge, overlapping it a little.
constexpr Vec2 kArrowSize{90, 140};
// Measured from the panel's centre: 110 + 45 - 6 = 149, so the tab begins at 104 and overlaps the
// panel's edge at 110 by 6 units.
constexpr Vec2 kArrowPosition{kPanelSize.x / 2 + kArrowSize.x / 2 - 6, 0};
// Round buttons, centred near x 100 of the panel art, top to bottom.
constexpr Vec2 kRoundButtonSize{130, 130};
// Children are placed from the panel's centre, so x 100 of the art becomes 100 - 110 = -10.
constexpr float kButtonX = 100 - kPanelSize.x / 2;
constexpr float kMusicY = 255;
constexpr float kSoundY = 85;
constexpr float kBackY = -85;
constexpr float kProfileY = -255;

// The slide.
constexpr double kSlideSeconds = 0.5;
constexpr float kHiddenAlpha = 0.3f;
constexpr float kShownAlpha = 0.8f;
constexpr float kClosedArrowDegrees = 0;
constexpr float kOpenArrowDegrees = 180;

// The arrow hint: a first pulse after 10 s, then two more a minute apart.
constexpr double kHintFirstWait = 10;
// Counted from the start of the pulse before, so pulses begin about 10, 70 and 130 seconds after
// Start.
constexpr double kHintRepeatWait = 60;
constexpr int kHintRepeats = 2;
constexpr float kPulseScale = 1.3f;
constexpr double kPulseSeconds = 0.5;
constexpr int kPulseRoundTrips = 3;

constexpr const char* kMusicOn = "MusicOn";
constexpr const char* kMusicOff = "MusicOff";
constexpr const char* kSoundOn = "SoundOn";
constexpr const char* kSoundOff = "SoundOff";

engine::Color WithAlpha(engine::Color color, float alpha) {
  color.a = alpha;
  return color;
}

}  // namespace

UI_SideMenu::UI_SideMenu(ShellContext context, SoundManager& sound,
                         std::function<void()> backAction)
    : Screen(context), soundManager_(sound), backAction_(std::move(backAction)) {
  layer_ = &addLayer("SideMenu", engine::Space::Canvas, LayerOrder::SideMenu);
  engine::Node& root = layer_->root();

  panel_ = &ui::picture(root, "SideMenu", "SideMenuPanel", kPanelSize, {kHiddenX, kPanelY});
  // Open, the panel takes the touches that miss its buttons, so they do not
  // reach the screen beneath.
  panel_->setHitShape(engine::HitShape::rectangle());
  panel_->setColor(WithAlpha(panel_->color(), kHiddenAlpha));

  music_ = &ui::button(*panel_, "MusicButton", kMusicOn, kRoundButtonSize, {kButtonX, kMusicY});
  sound_ = &ui::button(*panel_, "SoundButton", kSoundOn, kRoundButtonSize, {kButtonX, kSoundY});
  engine::Node& back =
      ui::button(*panel_, "SideBackButton", "BackIcon", kRoundButtonSize, {kButtonX, kBackY});
  engine::Node& profile = ui::button(*panel_, "SideProfileButton", "ProfileIcon", kRoundButtonSize,
                                     {kButtonX, kProfileY});
  arrow_ = &ui::button(*panel_, "SideButton", "SideMenuArrow", kArrowSize, kArrowPosition);
  arrow_->setRotation(kClosedArrowDegrees);

  onTap(*arrow_, [this](const engine::PointerEventData&) { OnSideButtonClicked(); });
  onTap(*music_, [this](const engine::PointerEventData&) { OnMusicButtonClicked(); });
  onTap(*sound_, [this](const engine::PointerEventData&) { OnSoundButtonClicked(); });
  onTap(back, [this](const engine::PointerEventData&) { OnBackButtonClicked(); });
  onTap(profile, [this](const engine::PointerEventData&) { OnProfileButtonClicked(); });

  // The drawer starts closed with part of its buttons on screen, so they must not take touches
  // until the first slide out has finished.
  SetTouchable(false);
  layer_->setVisible(false);
}

void UI_SideMenu::Start() {
  engine::PrefsStore& prefs = *services().prefs;
  musicStat = prefs.getInt(TagsAndPrefs::MusicStat, 1);
  soundStat = prefs.getInt(TagsAndPrefs::SoundStat, 1);
  ApplyMusic();
  ApplySound();
  // Without this stop, a second Start could leave two hint routines pulsing the same arrow.
  hint_.stop();
  hint_ = start(ArrowHint());
}

void UI_SideMenu::Show() {
  wanted_ = true;
  // While aside, only the wish is kept: after StepAside(true) and Show(), the menu appears at
  // StepAside(false).
  layer_->setVisible(!aside_);
}

void UI_SideMenu::Hide() {
  wanted_ = false;
  layer_->setVisible(false);
}

bool UI_SideMenu::shown() const { return layer_->visible(); }

void UI_SideMenu::StepAside(bool aside) {
  aside_ = aside;
  layer_->setVisible(wanted_ && !aside_);
}

// The tap fixes the slide's direction in `opening`, but _sideMenuIsVisible changes only when the
// move completes. Until then _clickIsAllowed is false, so a second tap cannot start opposing
// tweens.
void UI_SideMenu::OnSideButtonClicked() {
  if (!_clickIsAllowed) return;
  _clickIsAllowed = false;
  const bool opening = !_sideMenuIsVisible;
  // A closing drawer stops taking touches at once: its half-hidden buttons
  // must not fire while it slides away.
  if (!opening) SetTouchable(false);
  own(tweens().color(*panel_, WithAlpha(panel_->color(), opening ? kShownAlpha : kHiddenAlpha),
                     kSlideSeconds));
  own(tweens().rotate(*arrow_, opening ? kOpenArrowDegrees : kClosedArrowDegrees, kSlideSeconds));
  // All three tweens last equally long; this one carries the completion step, so an opening drawer
  // takes touches only once its buttons are in place.
  own(tweens().moveLocalX(*panel_, opening ? kShownX : kHiddenX, kSlideSeconds))
      .onComplete([this, opening] {
        _sideMenuIsVisible = opening;
        _clickIsAllowed = true;
        if (opening) SetTouchable(true);
      });
}

void UI_SideMenu::OnMusicButtonClicked() {
  // Any value other than 1 counts as off, here and in ApplyMusic, so the next tap turns it into 1.
  musicStat = musicStat == 1 ? 0 : 1;
  ApplyMusic();
  services().prefs->setInt(TagsAndPrefs::MusicStat, musicStat);
}

void UI_SideMenu::OnSoundButtonClicked() {
  soundStat = soundStat == 1 ? 0 : 1;
  ApplySound();
  services().prefs->setInt(TagsAndPrefs::SoundStat, soundStat);
}

void UI_SideMenu::OnBackButtonClicked() {
  if (backAction_) backAction_();
  // The drawer closes; a closed one is not opened by it.
  if (_sideMenuIsVisible) OnSideButtonClicked();
}

void UI_SideMenu::OnProfileButtonClicked() {}

void UI_SideMenu::ApplyMusic() {
  soundManager_.MuteOrUnmuteMusic(musicStat != 1);
  music_->setSprite(musicStat == 1 ? kMusicOn : kMusicOff, kRoundButtonSize);
}

void UI_SideMenu::ApplySound() {
  soundManager_.MuteOrUnmuteSound(soundStat != 1);
  sound_->setSprite(soundStat == 1 ? kSoundOn : kSoundOff, kRoundButtonSize);
}

void UI_SideMenu::SetTouchable(bool on) {
  panel_->setRaycast(on);
  // These names must match the ones given in the constructor, since a name that is not found is
  // skipped silently. The tab is not listed: it has to stay tappable to open a closed drawer.
  for (const char* name : {"MusicButton", "SoundButton", "SideBackButton", "SideProfileButton"})
    if (engine::Node* button = panel_->find(name)) button->setRaycast(on);
}

engine::Routine UI_SideMenu::ArrowHint() {
  co_await engine::Wait{kHintFirstWait};
  PulseArrow();
  for (int i = 0; i < kHintRepeats; ++i) {
    co_await engine::Wait{kHintRepeatWait};
    PulseArrow();
  }
}

void UI_SideMenu::PulseArrow() {
  engine::Sequence pulse = tweens().sequence();
  // Three round trips make 6 yoyo legs of 0.5 s, and an even count ends at the starting scale. The
  // last tween then settles on exactly 1, so a pulse takes 3.5 s, well within the 60 s wait.
  pulse
      .append(tweens()
                  .scale(*arrow_, kPulseScale, kPulseSeconds)
                  .setEase(engine::Ease::InBounce)
                  .setLoops(2 * kPulseRoundTrips, engine::LoopMode::Yoyo))
      .append(tweens().scale(*arrow_, 1.0f, kPulseSeconds));
  own(pulse.tween());
  ++pulses_;
}

}  // namespace kalvor
