#pragma once

// What the four account popups share: how a typed value is measured and
// cleaned, and how one of their panels is laid out (frame, title ribbon,
// message), so that every account panel looks and reads alike.

#include <string>
#include <string_view>

#include "engine/scene/geometry.h"
#include "engine/scene/node.h"
#include "game/shell/popup_manager.h"
#include "game/shell/text_box.h"

namespace kalvor {
class LoadingAndErrorPopups;
}

namespace kalvor::account {

// A referral code, name or e-mail of this many letters or fewer is ignored.
inline constexpr int kTooShortLetters = 2;

// Letters as the player counts them: UTF-8 code points (a stray byte counts
// as one, so bad input never reads as shorter than it looks).
int LetterCount(std::string_view text);
// The text without the blanks a keyboard leaves around it.
std::string Trimmed(std::string_view text);
// Persian and Arabic-Indic digits as ASCII ones: what a Persian keyboard types
// into a code or an e-mail.
std::string AsciiDigits(std::string_view text);
// The Arabic forms of yeh and kaf as the Persian letters (a name).
std::string PersianLetters(std::string_view text);
// Trimmed and longer than kTooShortLetters.
bool LongEnough(std::string_view text);

// The loading overlay of the running game; null while none runs.
LoadingAndErrorPopups* Loading();

// Letters typed while a panel pops out go nowhere.
void DropFocus(ui::TextBox& box);

// Layout shared by the panels, canvas units.
inline constexpr float kPanelWidth = 900;
inline constexpr engine::Vec2 kButtonSize{360, 140};
inline constexpr engine::Vec2 kWideButtonSize{640, 170};
inline constexpr engine::Vec2 kCloseSize{110, 110};
inline constexpr engine::Vec2 kBoxSize{720, 130};
// What the server takes, in letters of up to four bytes each: a longer value
// would be refused there and the player would not know why.
inline constexpr int kNameLetters = 25;         // 100 bytes
inline constexpr int kReferralCodeLetters = 8;  // 32 bytes
inline constexpr int kEmailLetters = 64;        // 256 bytes
inline constexpr int kCodeLetters = 16;         // 64 bytes

// What a panel shows above its controls: the title on its ribbon, a picture
// (none when the asset is empty) and a message of up to two lines.
struct PanelLook {
  std::string_view title;
  std::string_view icon;
  engine::Vec2 iconSize;
  std::string_view message;
};
// The heights of the two panel shapes, and where their parts go.
inline constexpr float kInputHeight = 1040;  // picture, message, text box, button
inline constexpr float kNoticeHeight = 800;  // picture, message, one button
inline constexpr float kMessageFontSize = 46;
// The message's centre, below the picture.
float MessageY(float height);
inline constexpr float kInputBoxY = -40;
inline constexpr float kInputButtonY = -300;
inline constexpr float kNoticeButtonY = -260;

// A hidden panel of `height` on the popup layer, its frame taking the taps
// that miss its controls.
PopupManager::Panel& AddPanel(PopupManager& popups, std::string name, float height,
                              const PanelLook& look);
// The panel's corner close control (top left: the title reads from the right).
engine::Node& AddCloseButton(engine::Node& panel, std::string name, float height);
// A turquoise (primary) or terracotta (secondary) button with its label.
engine::Node& AddButton(engine::Node& panel, std::string name, std::string_view text,
                        engine::Vec2 position, bool primary = true);

}  // namespace kalvor::account
