#pragma once

// What the four account popups share: how a typed value is measured and
// cleaned, and how one of their panels is laid out (frame, title ribbon,
// message), so that every account panel looks and reads alike.

#include <string>
#include <string_view>

#include "engine/scene/geometry.h"
#include "engine/scene/node.h"
#include "game/shell/popup_manager.h"

namespace kalvor::account {

// A referral code, name or e-mail of this many letters or fewer is ignored.
inline constexpr int kTooShortLetters = 2;

// Letters as the player counts them: UTF-8 code points (a stray byte counts
// as one, so bad input never reads as shorter than it looks).
int LetterCount(std::string_view text);
// The text without the blanks a keyboard leaves around it.
std::string Trimmed(std::string_view text);
// Trimmed and longer than kTooShortLetters.
bool LongEnough(std::string_view text);

// Layout shared by the panels, canvas units.
inline constexpr float kPanelWidth = 900;
inline constexpr engine::Vec2 kButtonSize{360, 140};
inline constexpr engine::Vec2 kWideButtonSize{640, 170};
inline constexpr engine::Vec2 kCloseSize{110, 110};
inline constexpr engine::Vec2 kBoxSize{720, 130};

// A hidden panel of `height` on the popup layer with its title ribbon and
// message; the message sits `messageY` above the centre.
PopupManager::Panel& AddPanel(PopupManager& popups, std::string name, float height,
                              std::string_view title, std::string_view message, float messageY);
// The panel's corner close control (top left: the title reads from the right).
engine::Node& AddCloseButton(engine::Node& panel, std::string name, float height);
// A turquoise (primary) or terracotta (secondary) button with its label.
engine::Node& AddButton(engine::Node& panel, std::string name, std::string_view text,
                        engine::Vec2 position, bool primary = true);

}  // namespace kalvor::account
