/*
 * Builds the whole main menu in the constructor as one tree of nodes, then shows, hides and
 * animates parts of it. Taps on the menu's buttons go out through the optional callbacks in
 * Actions, while the bazaar panel is opened and closed here. Two flags, shopOpen_ and
 * particlesRunning_, make repeated show and hide calls harmless to the running animations and
 * callbacks. Start fills in the player's name from the inventory, so the inventory has to be there
 * first for a name to appear.
 */
#include "game/shell/main_menu_ui.h"

#include <array>
#include <string>
#include <utility>

#include "engine/loop/ease.h"
#include "engine/scene/space.h"
#include "game/records/player_inventory.h"
#include "game/shell/text_box.h"
#include "game/shell/ui_animations.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {

using engine::Vec2;

// Layout (canvas units, y up). The side menu takes the middle of the left
// edge and the HUD the top strip, so the buttons stay in the calm centre of
// the hall and the corners below the HUD.
constexpr Vec2 kScreenSize{engine::kCanvasWidth, engine::kCanvasHeight};
constexpr Vec2 kCentre{ui::kCanvasCentreX, ui::kCanvasCentreY};

constexpr Vec2 kTitlePosition{540, 1560};
constexpr float kTitleFontSize = 170;
constexpr Vec2 kTitleShadowOffset{7, -9};

constexpr Vec2 kUserNameSize{520, 120};
constexpr Vec2 kUserNamePosition{540, 1370};
constexpr float kUserNameFontSize = 52;
constexpr float kUserNameTextWidth = 400;  // the sand face, x 60..460

constexpr Vec2 kMenuButtonSize{640, 170};
constexpr float kMenuButtonTextWidth = 400;  // between the medallions
constexpr Vec2 kPlayPosition{540, 900};
constexpr float kPlayFontSize = 80;
// Play covers y 815 to 985 and this button 605 to 775, which leaves 40 units between them.
constexpr Vec2 kShopPosition{540, 690};
constexpr float kShopFontSize = 68;

constexpr Vec2 kMachineSize{256, 256};
constexpr Vec2 kMachinePosition{850, 340};

constexpr Vec2 kProfileSize{130, 130};
constexpr Vec2 kProfilePosition{130, 330};  // clear of the HUD badges and the drawer

// The bazaar panel (local to its centre; the art's content area spans x
// 70..930 and y 270..1330 from the top of its 1000 x 1400 box).
constexpr Vec2 kShopPanelSize{1000, 1400};
constexpr engine::Color kShopShade{0, 0, 0, 0.6f};
constexpr Vec2 kShopTitleSize{620, 130};
// The panel's content area runs from local y 430 (700 - 270) down to -630 (700 - 1330), so the
// plate is centred on its upper edge.
constexpr Vec2 kShopTitlePosition{0, 430};
constexpr Vec2 kShopTitleTextOffset{0, 7};  // centred on the plate's upper 100 units
constexpr float kShopTitleFontSize = 64;
constexpr Vec2 kShopIconSize{240, 240};
constexpr Vec2 kShopIconPosition{0, 140};
constexpr Vec2 kShopMessagePosition{0, -60};
// The voucher: a code box and its button under the message.
constexpr Vec2 kVoucherHintPosition{0, -200};
constexpr Vec2 kVoucherBoxSize{640, 120};
constexpr Vec2 kVoucherBoxPosition{0, -320};
constexpr Vec2 kVoucherButtonSize{360, 140};
// The button covers y -550 to -410: 30 units below the code box, which ends at -380, and inside
// the content area's lower edge at -630.
constexpr Vec2 kVoucherButtonPosition{0, -480};
// What the server takes of a code.
constexpr int kVoucherLetters = 32;
constexpr float kShopMessageFontSize = 56;
constexpr float kShopMessageWidth = 800;
constexpr Vec2 kCloseSize{110, 110};
constexpr Vec2 kClosePosition{430, 560};

// The sparkles over the machine: each rises and fades in and out, on its own
// beat, for as long as they are shown.
struct SparkleSpot {
  // Measured from the machine's centre, because the sparkles' parent stands there.
  Vec2 offset;
  float size;
  double delay;
};
constexpr std::array<SparkleSpot, 5> kSparkles{{
    {{-80, 40}, 48, 0.0},
    {{70, 95}, 40, 0.35},
    {{-25, 125}, 56, 0.7},
    {{95, -15}, 36, 1.05},
    {{10, 60}, 44, 1.4},
}};
constexpr float kSparkleRise = 50;
constexpr double kSparkleSeconds = 1.8;

// Texts.
constexpr std::string_view kTitle = "کالور";
constexpr std::string_view kPlay = "بازی";
constexpr std::string_view kShop = "بازار";
constexpr std::string_view kShopMessage = "بازار کاخ به‌زودی باز می‌شود";
constexpr std::string_view kVoucherHint = "کد هدیه داری؟ اینجا بنویس:";
constexpr std::string_view kVoucherPlaceholder = "کد هدیه";
constexpr std::string_view kVoucherButton = "ثبت کد";

}  // namespace

MainMenuUI::MainMenuUI(ShellContext context, engine::Node& canvasRoot, Actions actions)
    : Screen(context), actions_(std::move(actions)) {
  root_ = &addRoot(canvasRoot, "MainMenuUI");
  Build();
}

// The order of creation matters: later nodes lie over earlier ones, so the hall comes first and
// the bazaar's shade and panel last.
void MainMenuUI::Build() {
  engine::Node& root = *root_;
  // The hall covers the whole screen and keeps its touches from what lies beneath.
  engine::Node& background =
      ui::picture(root, "Background", "MainMenuBackground", kScreenSize, kCentre);
  background.setHitShape(engine::HitShape::rectangle());

  ui::LabelStyle title;
  title.fontSize = kTitleFontSize;
  title.bold = true;
  title.color = ui::kInk;
  // The shadow is made before the title to lie beneath it; both use one style, with the colour
  // changed in between.
  ui::label(root, "TitleShadow", kTitle, kTitlePosition + kTitleShadowOffset, title);
  title.color = ui::kGold;
  ui::label(root, "Title", kTitle, kTitlePosition, title);

  userName_ = &ui::button(root, "UserName", "UserNamePlate", kUserNameSize, kUserNamePosition);
  ui::LabelStyle name;
  name.fontSize = kUserNameFontSize;
  name.boxWidth = kUserNameTextWidth;
  userNameLabel_ = &ui::label(*userName_, "Label", "", {0, 0}, name);
  // Hidden until SetUserName gets a name that is not empty.
  userName_->setActive(false);

  ui::LabelStyle buttonText;
  buttonText.color = ui::kWhite;
  buttonText.bold = true;
  buttonText.boxWidth = kMenuButtonTextWidth;
  buttonText.fontSize = kPlayFontSize;
  engine::Node& play = ui::button(root, "PlayButton", "MenuButton_Gold", kMenuButtonSize,
                                  kPlayPosition, kPlay, buttonText);
  // The style is shared, so the size may change only after the Play button has been made with its
  // own.
  buttonText.fontSize = kShopFontSize;
  engine::Node& shop = ui::button(root, "ShopButton", "MenuButton", kMenuButtonSize, kShopPosition,
                                  kShop, buttonText);

  machineButton_ =
      &ui::button(root, "MachineButton", "MagicMachine_1", kMachineSize, kMachinePosition);
  particles_ = &root.createChild("MachineParticles");
  particles_->setPosition(kMachinePosition);
  for (std::size_t i = 0; i < kSparkles.size(); ++i) {
    const SparkleSpot& spot = kSparkles[i];
    engine::Node& sparkle = ui::picture(*particles_, "Sparkle_" + std::to_string(i + 1), "Sparkle",
                                        {spot.size, spot.size}, spot.offset);
    sparkle.setAlpha(0);
    // Kept in the order of kSparkles, because ShowMachineParticles pairs the two lists by index.
    sparkles_.push_back(&sparkle);
  }
  particles_->setActive(false);

  engine::Node& profile =
      ui::button(root, "ProfileButtonMain", "ProfileIcon", kProfileSize, kProfilePosition);

  // The bazaar, over everything else of the menu; its shade keeps the taps
  // from the buttons beneath.
  shopShade_ = &ui::screenFill(root, "ShopShade", kShopShade, true);
  shopShade_->setActive(false);
  // Made after the shade, so the shade dims the menu and not the panel.
  shopPanel_ = &ui::picture(root, "ShopPanel", "ShopPanel", kShopPanelSize, kCentre);
  engine::Node& plate =
      ui::picture(*shopPanel_, "TitlePlate", "PopupTitlePlate", kShopTitleSize, kShopTitlePosition);
  ui::LabelStyle plateText;
  plateText.fontSize = kShopTitleFontSize;
  plateText.color = ui::kIvory;
  plateText.bold = true;
  ui::ribbonTitle(plate, "Label", kShop, kShopTitleTextOffset, plateText);
  ui::picture(*shopPanel_, "ShopIcon", "ShopIcon", kShopIconSize, kShopIconPosition);
  ui::LabelStyle message;
  message.fontSize = kShopMessageFontSize;
  message.boxWidth = kShopMessageWidth;
  ui::label(*shopPanel_, "Message", kShopMessage, kShopMessagePosition, message);
  engine::Node& close =
      ui::button(*shopPanel_, "CloseShopButton", "CloseButton", kCloseSize, kClosePosition);
  ui::label(*shopPanel_, "VoucherHint", kVoucherHint, kVoucherHintPosition,
            {.fontSize = 48, .color = ui::kInk, .boxWidth = kShopMessageWidth});
  voucherBox_ = std::make_unique<ui::TextBox>(*shopPanel_, "VoucherCodeBox", kVoucherPlaceholder,
                                              kVoucherBoxSize, kVoucherBoxPosition, owner());
  voucherBox_->setMaxLetters(kVoucherLetters);
  engine::Node& redeem = ui::button(*shopPanel_, "VoucherSubmit", "ButtonConfirm",
                                    kVoucherButtonSize, kVoucherButtonPosition, kVoucherButton,
                                    {.fontSize = 54, .color = ui::kWhite, .bold = true});
  // Shared by the text box and the button. An empty code is not sent, and neither is one submitted
  // while the panel shrinks away, since shopOpen_ is false by then. The code stays in the box
  // until ClearVoucherCode is called.
  auto submit = [this] {
    if (voucherBox_->text().empty() || !shopOpen_) return;
    if (actions_.claimVoucher) actions_.claimVoucher(voucherBox_->text());
  };
  voucherBox_->onSubmit = submit;
  onTap(redeem, [submit](const engine::PointerEventData&) { submit(); });
  // The closed state of the panel: scale 0 and inactive, from which ScaleUp brings it in.
  shopPanel_->setScale(0.0f);
  shopPanel_->setActive(false);

  // The callbacks are looked up at the tap and tested first, because calling an empty
  // std::function throws.
  onTap(play, [this](const engine::PointerEventData&) {
    if (actions_.play) actions_.play();
  });
  onTap(shop, [this](const engine::PointerEventData&) { ShowShopPanel(); });
  onTap(close, [this](const engine::PointerEventData&) { CloseShopPanel(); });
  onTap(*machineButton_, [this](const engine::PointerEventData&) {
    if (actions_.machine) actions_.machine();
  });
  onTap(profile, [this](const engine::PointerEventData&) {
    if (actions_.profile) actions_.profile();
  });
  onTap(*userName_, [this](const engine::PointerEventData&) {
    if (actions_.account) actions_.account();
  });
}

// Defined here, where text_box.h is included, so that the unique_ptr in voucherBox_ can destroy
// its TextBox.
MainMenuUI::~MainMenuUI() = default;

void MainMenuUI::Start() {
  // Without an inventory the plate stays as Build left it, hidden; an inventory without a username
  // gives "" and hides it too.
  if (PlayerInventory* records = PlayerInventory::refrence) {
    SetUserName(records->profileData.response.username.value_or(""));
  }
}

void MainMenuUI::SetUserName(std::string_view name) {
  ui::setTypedText(*userNameLabel_, name);
  // The plate is also the button for the account action, so with an empty name that tap goes away
  // as well.
  userName_->setActive(!name.empty());
}

void MainMenuUI::ShowMachineButton() { machineButton_->setActive(true); }
void MainMenuUI::HideMachineButton() { machineButton_->setActive(false); }

void MainMenuUI::ShowMachineParticles() {
  particles_->setActive(true);
  // A second call must not add another endless pair of tweens to each sparkle.
  if (particlesRunning_) return;
  particlesRunning_ = true;
  for (std::size_t i = 0; i < sparkles_.size(); ++i) {
    engine::Node& sparkle = *sparkles_[i];
    const SparkleSpot& spot = kSparkles[i];
    // An earlier hide may have stopped the sparkle halfway up and half faded, so both values are
    // put back before the new tweens start from them.
    sparkle.setPosition(spot.offset);
    sparkle.setAlpha(0);
    // Every loop of the rise starts again at the spot; the fade goes in and
    // out once per rise.
    own(tweens().moveLocal(sparkle, spot.offset + Vec2{0, kSparkleRise}, kSparkleSeconds))
        .setEase(engine::Ease::OutSine)
        .setDelay(spot.delay)
        .setLoops(-1, engine::LoopMode::Restart);
    // Half of the rise each way: 0.9 s in and 0.9 s out. The second sparkle starts at 0.35 s, is
    // brightest at 1.25 s and gone at 2.15 s, just as its rise jumps back. The delay and this
    // ratio have to stay matched, or the jump becomes visible.
    own(tweens().fade(sparkle, 1, kSparkleSeconds / 2))
        .setEase(engine::Ease::InOutSine)
        .setDelay(spot.delay)
        .setLoops(-1, engine::LoopMode::Yoyo);
  }
}

void MainMenuUI::HideMachineParticles() {
  particles_->setActive(false);
  if (!particlesRunning_) return;
  particlesRunning_ = false;
  // Killing by target ends both the rise and the fade of a sparkle; the cleared flag lets the next
  // show start them afresh.
  for (engine::Node* sparkle : sparkles_) tweens().killTarget(*sparkle);
}

void MainMenuUI::ShowShopPanel() {
  // A second tap neither restarts the animation nor reports another opening. The flag falls as
  // soon as closing begins, so the panel can be opened again while it is still shrinking.
  if (shopOpen_) return;
  shopOpen_ = true;
  shopShade_->setActive(true);
  ScaleUp(tweens(), *shopPanel_);
  if (actions_.shopOpened) actions_.shopOpened();
}

void MainMenuUI::ClearVoucherCode() {
  if (voucherBox_) voucherBox_->clear();
}

void MainMenuUI::CloseShopPanel() {
  if (!shopOpen_) return;
  shopOpen_ = false;
  // The shade goes at once and not after the shrinking, so the menu's buttons no longer have it
  // over them during the animation.
  shopShade_->setActive(false);
  ScaleDownAndDisable(tweens(), *shopPanel_);
  // Reported when the closing starts; the panel may still be on screen at this point.
  if (actions_.shopClosed) actions_.shopClosed();
}

}  // namespace kalvor
