/*
 * Carries the player from the splash to the main menu, and puts up the loading overlay and error
 * boxes on request. The constructor builds all the standing nodes once; later calls show, hide and
 * animate them. HideSplashScreen starts a routine that fades the splash, after which a stored flag
 * picks between the intro and the doors. Taps and a timer both advance the intro through PlayNext,
 * and both routes meet in CloseFirstLoading, which does its work once. The overlay and error boxes
 * sit in the popup layer and do not depend on that sequence.
 */
#include "game/shell/loading_and_error_popups.h"

#include <array>

#include "engine/loop/tweener.h"
#include "engine/prefs_store.h"
#include "game/core/handy_logger.h"
#include "game/core/tags_and_prefs.h"
#include "game/shell/ui_animations.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {

using engine::Ease;
using engine::Vec2;

// Layout, canvas units.
constexpr std::string_view kTitle = "کالور";
constexpr float kTitleFontSize = 230;
constexpr float kTitleY = 1450;
// The entrance starts this far below the title's place: 1450 - 140 = 1310.
constexpr float kTitleRise = 140;
constexpr double kTitleEntranceSeconds = 1.2;
constexpr Vec2 kTitleShadowOffset{7, -9};
constexpr engine::Color kTitleShadow{0x2A / 255.f, 0x1A / 255.f, 0x12 / 255.f, 0.85f};
// Two halves of 540 stand side by side and meet at the centre, covering 1080 units.
constexpr Vec2 kDoorSize{540, 1920};
constexpr Vec2 kSpinnerSize{200, 200};
constexpr float kSpinnerY = 360;
constexpr double kSpinnerTurnSeconds = 1.6;
constexpr Vec2 kErrorSize{860, 420};
constexpr float kErrorTextWidth = 700;
// Each further error box shifts left and down by this much, so the ones beneath still show at the
// edge.
constexpr Vec2 kErrorStackStep{-24, -36};
constexpr Vec2 kCloseSize{110, 110};
constexpr Vec2 kIntroNextSize{360, 140};
constexpr float kIntroTextY = 540;
constexpr float kIntroTextWidth = 900;
constexpr Vec2 kIntroBandSize{1080, 400};
constexpr engine::Color kIntroBand{0x10 / 255.f, 0x24 / 255.f, 0x5A / 255.f, 0.78f};

constexpr std::string_view kLoadingText = "کمی صبر کن…";
constexpr std::string_view kNextText = "بعدی";
constexpr std::array<std::string_view, LoadingAndErrorPopups::kIntroSteps> kIntroPictures = {
    "IntroScene_1", "IntroScene_2", "IntroScene_3"};

const Vec2 kCentre{ui::kCanvasCentreX, ui::kCanvasCentreY};

}  // namespace

// One open error box: its frame on screen and its claim on the back key. Both callbacks know the
// box by its address, which stays the same when the vector of unique_ptrs grows.
struct LoadingAndErrorPopups::ErrorBox {
  engine::NodeRef node;
  BackKeys::Registration back;
};

LoadingAndErrorPopups::LoadingAndErrorPopups(ShellContext context, engine::Layer& popupLayer,
                                             BackKeys& backKeys, Actions actions)
    : Screen(context), actions_(std::move(actions)), backKeys_(backKeys) {
  BuildSplash();
  BuildIntro();
  BuildLoading(popupLayer);
}

// Defined here because ErrorBox is incomplete in the header, and the vector of unique_ptrs needs
// the full type to destroy its boxes.
LoadingAndErrorPopups::~LoadingAndErrorPopups() = default;

// ---- splash and first loading

void LoadingAndErrorPopups::BuildSplash() {
  splashLayer_ = &addLayer("Splash", engine::Space::Canvas, LayerOrder::Splash);
  engine::Node& root = splashLayer_->root();
  // Behind the splash picture: the shadow and the closed doors of the palace,
  // which open onto the main menu once the splash has gone. The shadow takes
  // the touches until the doors have opened, so nothing behind the closed
  // doors can be tapped.
  engine::Node& shadow = ui::screenFill(root, "FirstLoadingShadow", ui::kLapisDark, true);
  shadow_ = &shadow;
  // Each door is placed by its centre, half a door width (270 units) to its side of the middle, so
  // the inner edges touch.
  leftDoor_ = &ui::picture(root, "Door_Left", "Door_Left", kDoorSize,
                           {kCentre.x - kDoorSize.x / 2, kCentre.y});
  rightDoor_ = &ui::picture(root, "Door_Right", "Door_Right", kDoorSize,
                            {kCentre.x + kDoorSize.x / 2, kCentre.y});

  engine::Node& picture = root.createChild("SplashScreen");
  splashPicture_ = &picture;
  engine::Node& background = ui::picture(picture, "SplashBackground", "SplashBackground",
                                         {engine::kCanvasWidth, engine::kCanvasHeight}, kCentre);
  // The splash swallows touches meant for the screens beneath it.
  background.setHitShape(engine::HitShape::rectangle());

  // The title and its shadow share this parent, so one set of tweens moves, scales, turns and
  // fades them together.
  engine::Node& group = picture.createChild("SplashTitleGroup");
  group.setPosition({kCentre.x, kTitleY});
  titleGroup_ = &group;
  engine::Node& titleShadow =
      ui::label(group, "SplashTitleShadow", kTitle, kTitleShadowOffset,
                {.fontSize = kTitleFontSize, .color = kTitleShadow, .bold = true});
  (void)titleShadow;
  ui::label(group, "SplashTitle", kTitle, {},
            {.fontSize = kTitleFontSize, .color = ui::kGold, .bold = true});

  // A child of the layer's root and not of the splash picture: it has to stay visible over the
  // doors after the picture has faded out.
  engine::Node& particle =
      ui::picture(root, "LoadingParticle", "LoadingSpinner", kSpinnerSize, {kCentre.x, kSpinnerY});
  particle.setActive(false);
  particle_ = &particle;
  own(tweens().rotate(particle, -360, kSpinnerTurnSeconds).setLoops(-1));
}

// Can be called again during a hide or an earlier entrance: it stops the hiding routine, kills the
// tweens on the picture and the title, and puts their starting values back before the new entrance
// begins.
void LoadingAndErrorPopups::ShowSplashScreen() {
  engine::Node* picture = splashPicture_.get();
  engine::Node* group = titleGroup_.get();
  if (!picture || !group) return;
  hiding_.stop();
  entranceFinished_ = false;
  splashLayer_->setVisible(true);
  picture->setActive(true);
  picture->setAlpha(1);
  // The kills have to come before the new tweens are made, since they take every tween on these
  // nodes; a leftover fade would go on lowering the picture's alpha.
  tweens().killTarget(*picture);
  tweens().killTarget(*group);
  // The title rises from below, small and clear, to its place with a little
  // overshoot, then breathes until the splash goes.
  group->setPosition({kCentre.x, kTitleY - kTitleRise});
  group->setScale(0.55f);
  group->setAlpha(0);
  group->setRotation(-6);
  tweens().moveLocal(*group, {kCentre.x, kTitleY}, kTitleEntranceSeconds).setEase(Ease::OutBack);
  // Opaque after 0.72 s (0.6 of 1.2), so the overshoot and the last of the turn are seen at full
  // strength.
  tweens().fade(*group, 1, kTitleEntranceSeconds * 0.6).setEase(Ease::OutQuad);
  tweens().rotate(*group, 0, kTitleEntranceSeconds).setEase(Ease::OutElastic);
  engine::NodeRef ref = group;
  // The breathing starts from this callback because it drives the same scale as the entrance; both
  // at once would fight over it. The title is held as a NodeRef, so the callback can tell when the
  // node has gone.
  tweens().scale(*group, 1.f, kTitleEntranceSeconds).setEase(Ease::OutBack).onComplete([this, ref] {
    entranceFinished_ = true;
    if (engine::Node* g = ref.get())
      tweens().scale(*g, 1.04f, 1.4).setEase(Ease::InOutSine).setLoops(-1, engine::LoopMode::Yoyo);
  });
}

// Stays true through the fade, as the picture is switched off after the fade has ended.
bool LoadingAndErrorPopups::splashShown() const {
  const engine::Node* picture = splashPicture_.get();
  return picture && picture->activeInHierarchy();
}

// The handle is kept so that ShowSplashScreen can stop the routine before it reaches CheckIntro.
void LoadingAndErrorPopups::HideSplashScreen() { hiding_ = start(HideSplash()); }

engine::Routine LoadingAndErrorPopups::HideSplash() {
  engine::Node* picture = splashPicture_.get();
  if (!picture) co_return;
  co_await tweens().fade(*picture, 0, kSplashHideSeconds);
  picture->setActive(false);
  // Has to run before the spinner is set, because introShown() then tells which way it went. With
  // the intro up the spinner stays off, and EndIntro turns it on later.
  CheckIntro();
  // Spins over the doors until they have opened.
  if (engine::Node* p = particle_.get()) p->setActive(!introShown());
}

void LoadingAndErrorPopups::CheckIntro() {
  // A missing flag reads as 0 and counts as a first start. EndIntro is what writes it, so a game
  // closed in the middle of the intro plays it from the beginning next time.
  if (services().prefs->getInt(TagsAndPrefs::IntroPlayed, 0) == 0) {
    introLayer_->setVisible(true);
    if (actions_.playIntroMusic) actions_.playIntroMusic();
    ShowIntroStep(0);
    // Started after ShowIntroStep, because the timer remembers the step it finds in introStep_.
    introTimer_ = start(IntroTimer());
    return;
  }
  introLayer_->setVisible(false);
  CloseFirstLoading();
}

void LoadingAndErrorPopups::CloseFirstLoading() {
  if (firstLoadingClosed_) return;
  // Set before the actions run, so a call that comes back here from one of them returns at once
  // and the menu is not loaded twice.
  firstLoadingClosed_ = true;
  // The HUD and the menu are asked for while the doors are still shut; the doors wait 0.6 s before
  // they move.
  if (actions_.initializeHud) actions_.initializeHud();
  if (actions_.loadMainMenu) actions_.loadMainMenu();
  engine::Node* shadow = shadow_.get();
  engine::Node* left = leftDoor_.get();
  engine::Node* right = rightDoor_.get();
  if (!shadow || !left || !right) return;
  // Clear after 3 s, before the doors finish at 3.6 s (0.6 delay + 3.0 slide). The faded shadow
  // still holds its touch shape until the doors' callback switches it off.
  tweens().fade(*shadow, 0, kShadowFadeSeconds);
  // The doors slide apart, each its own way off the screen (600 units from
  // where they stand; taken literally as local x values they would cross).
  tweens()
      .moveLocalX(*right, right->position().x + kDoorTravel, kDoorsSeconds)
      .setDelay(kDoorsDelaySeconds)
      .setEase(Ease::InOutSine);
  // Both doors share delay and duration, so the left one's end stands for both; a change to one
  // timing must be made to the other. The travel of 600 exceeds the door's width of 540, which
  // takes each door 60 units past the edge of its half.
  tweens()
      .moveLocalX(*left, left->position().x - kDoorTravel, kDoorsSeconds)
      .setDelay(kDoorsDelaySeconds)
      .setEase(Ease::InOutSine)
      .onComplete([this] {
        for (engine::Node* n : {particle_.get(), splashPicture_.get(), shadow_.get(),
                                leftDoor_.get(), rightDoor_.get()})
          if (n) n->setActive(false);
        splashLayer_->setVisible(false);
        doorsOpened_ = true;
      });
}

// ---- intro

void LoadingAndErrorPopups::BuildIntro() {
  introLayer_ = &addLayer("Intro", engine::Space::Canvas, LayerOrder::Intro);
  engine::Node& root = introLayer_->root();
  // A solid ground, so the closed doors never show through a picture fading in.
  ui::screenFill(root, "IntroGround", ui::kLapisDark, true);
  engine::Node& picture = ui::picture(root, "IntroPicture", std::string(kIntroPictures[0]),
                                      {engine::kCanvasWidth, engine::kCanvasHeight}, kCentre);
  picture.setHitShape(engine::HitShape::rectangle());
  // A tap on the picture and a tap on the button do the same thing, and PlayNext restarts the
  // timer for either.
  onTap(picture, [this](const engine::PointerEventData&) { PlayNext(); });
  introPicture_ = &picture;
  // The story line sits on a dark band: the pictures are bright.
  engine::Node& band = root.createChild("IntroTextBand");
  band.setFill(kIntroBandSize, kIntroBand);
  band.setPosition({kCentre.x, kIntroTextY});
  introText_ =
      &ui::label(root, "IntroText", "", {kCentre.x, kIntroTextY},
                 {.fontSize = 54, .color = ui::kIvory, .boxWidth = kIntroTextWidth, .bold = true});
  engine::Node& next =
      ui::button(root, "IntroNext", "ButtonConfirm", kIntroNextSize, {kCentre.x, 190}, kNextText,
                 {.fontSize = 58, .color = ui::kWhite, .bold = true});
  onTap(next, [this](const engine::PointerEventData&) { PlayNext(); });
  introLayer_->setVisible(false);
}

// Lines are read as each step begins, so the first one has to be set before the splash has faded;
// a later call shows from the next step on.
void LoadingAndErrorPopups::SetIntroLines(std::vector<std::string> lines) {
  introLines_ = std::move(lines);
}

bool LoadingAndErrorPopups::introShown() const { return introLayer_ && introLayer_->visible(); }

std::string LoadingAndErrorPopups::introText() const { return ui::labelText(introText_); }

// Expects a step from 0 to kIntroSteps - 1, since the picture array is indexed without a check.
// CheckIntro passes 0, and PlayNext tests the bound before it calls.
void LoadingAndErrorPopups::ShowIntroStep(int step) {
  introStep_ = step;
  if (engine::Node* p = introPicture_.get()) {
    p->setSprite(std::string(kIntroPictures[static_cast<std::size_t>(step)]),
                 {engine::kCanvasWidth, engine::kCanvasHeight});
    p->setAlpha(0);
    tweens().fade(*p, 1, 0.6);
  }
  if (engine::Node* t = introText_.get()) {
    const auto i = static_cast<std::size_t>(step);
    // With fewer lines than pictures the remaining steps show an empty text: two lines leave step
    // 2 without one.
    ui::setLabelText(*t, i < introLines_.size() ? introLines_[i] : std::string());
    t->setAlpha(0);
    // The line follows the picture: it waits 0.3 s and is whole at 1.1 s, leaving nearly 3 s of
    // the step to read it.
    tweens().fade(*t, 1, 0.8).setDelay(0.3);
  }
  if (actions_.playLineSound) actions_.playLineSound();
}

engine::Routine LoadingAndErrorPopups::IntroTimer() {
  const int step = introStep_;
  // Left untouched, the three steps run for 12 s in all.
  co_await engine::Wait{kIntroStepSeconds};
  // A tap moved on already: this timer belongs to the step it was started for.
  if (step == introStep_) PlayNext();
}

void LoadingAndErrorPopups::PlayNext() {
  if (!introShown()) return;
  // The old timer is stopped before the next step, so that each picture gets its full 4 s after a
  // tap.
  introTimer_.stop();
  // With three steps, step 1 gives 2 >= 3 and moves on, while step 2 gives 3 >= 3 and ends the
  // intro.
  if (introStep_ + 1 >= static_cast<int>(kIntroSteps)) {
    EndIntro();
    return;
  }
  ShowIntroStep(introStep_ + 1);
  introTimer_ = start(IntroTimer());
}

void LoadingAndErrorPopups::EndIntro() {
  services().prefs->setInt(TagsAndPrefs::IntroPlayed, 1);
  introLayer_->setVisible(false);
  // The doors are still closed under the intro; the spinner turns over them until the callback in
  // CloseFirstLoading hides it.
  if (engine::Node* p = particle_.get()) p->setActive(true);
  CloseFirstLoading();
}

// ---- loading overlay and error boxes

void LoadingAndErrorPopups::BuildLoading(engine::Layer& popupLayer) {
  engine::Node& overlay = addRoot(popupLayer.root(), "LoadingOverlay");
  overlay.setPosition(kCentre);
  engine::Node& picture = ui::picture(overlay, "LoadingPicture", "LoadingOverlay",
                                      {engine::kCanvasWidth, engine::kCanvasHeight});
  picture.setHitShape(engine::HitShape::rectangle());  // nothing below takes a touch meanwhile
  // Positions from here on are relative to the overlay, which stands at the centre of the canvas.
  engine::Node& spinner =
      ui::picture(overlay, "LoadingSpinner", "LoadingSpinner", kSpinnerSize, {0, 80});
  own(tweens().rotate(spinner, -360, kSpinnerTurnSeconds).setLoops(-1));
  ui::label(overlay, "LoadingText", kLoadingText, {0, -120},
            {.fontSize = 60, .color = ui::kIvory, .bold = true});
  overlay.setActive(false);
  loading_ = &overlay;
  // A sibling of the overlay, so either can be raised over the other: the one asked for last ends
  // up on top.
  errors_ = &addRoot(popupLayer.root(), "ErrorBoxes");
}

void LoadingAndErrorPopups::ShowLoadingMessage(std::string_view text) {
  HandyLogger::Reference().Log("Loading => " + std::string(text));
  if (engine::Node* n = loading_.get()) {
    // The caller's text says what is awaited; an empty one keeps the plain wait.
    if (engine::Node* label = n->find("LoadingText"))
      ui::setLabelText(*label, text.empty() ? kLoadingText : text);
    n->setAsLastSibling();
    n->setActive(true);
  }
}

// Calls are not counted: one close hides the overlay however many messages were shown before it.
void LoadingAndErrorPopups::CloseLoadingScreen() {
  if (engine::Node* n = loading_.get()) n->setActive(false);
}

bool LoadingAndErrorPopups::loadingShown() const {
  const engine::Node* n = loading_.get();
  return n && n->activeSelf();
}

void LoadingAndErrorPopups::ShowErrorMessage(std::string_view text) {
  engine::Node* parent = errors_.get();
  if (!parent) return;
  HandyLogger::Reference().Log("Error box => " + std::string(text), "red");
  parent->setAsLastSibling();
  auto box = std::make_unique<ErrorBox>();
  ErrorBox* raw = box.get();
  // Boxes fan out from the centre in a cycle of six. With two open, the next is shifted by (-48,
  // -72); with six open, the next starts at the centre again.
  const float k = static_cast<float>(errorBoxes_.size() % 6);
  engine::Node& frame = ui::picture(*parent, "ErrorPopup", "ErrorFrame", kErrorSize,
                                    kCentre + Vec2{kErrorStackStep.x * k, kErrorStackStep.y * k});
  frame.setHitShape(engine::HitShape::rectangle());
  ui::label(frame, "Content", text, {0, 10},
            {.fontSize = 50, .color = ui::kInk, .boxWidth = kErrorTextWidth});
  engine::Node& close = ui::button(frame, "ErrorClose", "CloseButton", kCloseSize,
                                   {-kErrorSize.x / 2 + 70, kErrorSize.y / 2 - 60});
  onTap(close, [this, raw](const engine::PointerEventData&) { CloseError(raw); });
  frame.setScale(0.f);
  ScaleUp(tweens(), frame);
  box->node = &frame;
  // Back closes this box through the same CloseError as its button.
  box->back = backKeys_.push([this, raw] { CloseError(raw); });
  errorBoxes_.push_back(std::move(box));
}

void LoadingAndErrorPopups::CloseError(ErrorBox* box) {
  // The pointer is compared with the open boxes before anything is read through it, as its box may
  // be deleted already. A second tap while the frame is shrinking finds no entry and ends here.
  auto it = std::find_if(errorBoxes_.begin(), errorBoxes_.end(),
                         [box](const auto& b) { return b.get() == box; });
  if (it == errorBoxes_.end()) return;
  if (engine::Node* n = (*it)->node.get()) ScaleDownAndDestroy(tweens(), *n);
  // The entry goes at once while the frame is still shrinking, so openErrorBoxes() drops right
  // away and the back-key registration is destroyed with the box.
  errorBoxes_.erase(it);
}

int LoadingAndErrorPopups::openErrorBoxes() const { return static_cast<int>(errorBoxes_.size()); }

}  // namespace kalvor
