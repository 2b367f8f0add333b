/*
 * Cleans and measures typed text, and lays out the parts that account panels have in common. The
 * text helpers decode UTF-8 into code points, work on those and encode the result again, so a
 * multi-byte letter is never cut. The layout helpers measure from the panel's centre, which makes
 * the top edge height / 2; AddPanel() makes the frame, and the button helpers then add controls to
 * its root.
 */
#include "game/online/account_panels.h"

#include "engine/scene/input.h"
#include "engine/scene/scene.h"
#include "engine/utf8.h"
#include "game/core/references_manager.h"
#include "game/shell/widgets.h"

namespace kalvor::account {

namespace {
constexpr engine::Vec2 kTitlePlateSize{620, 130};
constexpr float kTitleInset = 50;  // the ribbon's centre below the frame's top edge
constexpr float kMessageWidth = 740;
// Below the top edge: the picture's centre, the message's centre.
constexpr float kIconDrop = 190;
constexpr float kMessageDrop = 370;
constexpr float kTitleFontSize = 58;
constexpr float kButtonFontSize = 54;
constexpr engine::Vec2 kCloseInset{70, 60};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
}  // namespace

int LetterCount(std::string_view text) { return static_cast<int>(engine::utf8::length(text)); }

// Marks are removed from the whole text before the ends are trimmed; in the other order a mark
// outside a space would shield it. Text of blanks alone gives an empty string.
std::string Trimmed(std::string_view text) {
  // Direction marks a phone keyboard slips in around Latin text are invisible
  // and would reach the server as part of an e-mail or a code; the
  // zero-width non-joiner is a Persian letter's business and stays.
  std::u32string letters = engine::utf8::split(text);
  std::erase_if(letters, [](char32_t c) {
    return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
  });
  std::size_t begin = 0;
  std::size_t end = letters.size();
  // The range test must come before the cast: cut to one byte, U+0620 would become 0x20 and pass
  // for a space.
  auto blank = [](char32_t c) { return c < 0x80 && isBlank(static_cast<char>(c)); };
  while (begin < end && blank(letters[begin])) ++begin;
  while (end > begin && blank(letters[end - 1])) --end;
  return engine::utf8::join(std::u32string_view(letters).substr(begin, end - begin));
}

// Each digit keeps its distance from its block's zero: U+06F5 is 5 above U+06F0 and becomes '5'.
// Other letters pass through unchanged.
std::string AsciiDigits(std::string_view text) {
  std::u32string letters = engine::utf8::split(text);
  for (char32_t& c : letters) {
    if (c >= 0x06F0 && c <= 0x06F9) c = U'0' + (c - 0x06F0);
    if (c >= 0x0660 && c <= 0x0669) c = U'0' + (c - 0x0660);
  }
  return engine::utf8::join(letters);
}

std::string PersianLetters(std::string_view text) {
  std::u32string letters = engine::utf8::split(text);
  for (char32_t& c : letters) {
    if (c == 0x064A) c = 0x06CC;  // ي → ی
    if (c == 0x0643) c = 0x06A9;  // ك → ک
  }
  return engine::utf8::join(letters);
}

// Blanks at the ends do not count but inner ones do: " ab " has 2 letters and fails, "a b" has 3
// and passes.
bool LongEnough(std::string_view text) { return LetterCount(Trimmed(text)) > kTooShortLetters; }

LoadingAndErrorPopups* Loading() { return refs().loadingAndErrorPopups; }

// Acts only when this box holds the focus, so that another control's focus is not taken away.
void DropFocus(ui::TextBox& box) {
  if (!box.focused()) return;
  if (engine::Scene* scene = box.node().scene()) scene->input().setFocus(nullptr);
}

// A height of 1040 gives 520 - 370 = 150, and 800 gives 30.
float MessageY(float height) { return height / 2 - kMessageDrop; }

// An empty icon or message adds no node, so code looking for "Icon" or "Message" must allow for
// its absence.
PopupManager::Panel& AddPanel(PopupManager& popups, std::string name, float height,
                              const PanelLook& look) {
  PopupManager::Panel& panel = popups.AddPanel(std::move(name), {kPanelWidth, height});
  engine::Node& root = *panel.root.get();
  root.setHitShape(engine::HitShape::rectangle());
  const float top = height / 2;
  engine::Node& plate =
      ui::picture(root, "TitlePlate", "PopupTitlePlate", kTitlePlateSize, {0, top - kTitleInset});
  ui::ribbonTitle(plate, "Title", look.title, {0, 6},
                  {.fontSize = kTitleFontSize, .color = ui::kIvory, .bold = true});
  if (!look.icon.empty())
    ui::picture(root, "Icon", std::string(look.icon), look.iconSize, {0, top - kIconDrop});
  if (!look.message.empty())
    ui::label(root, "Message", look.message, {0, MessageY(height)},
              {.fontSize = kMessageFontSize, .color = ui::kInk, .boxWidth = kMessageWidth});
  return panel;
}

// For a height of 800 the centre is at (-380, 340).
engine::Node& AddCloseButton(engine::Node& panel, std::string name, float height) {
  return ui::button(panel, std::move(name), "CloseButton", kCloseSize,
                    {-kPanelWidth / 2 + kCloseInset.x, height / 2 - kCloseInset.y});
}

engine::Node& AddButton(engine::Node& panel, std::string name, std::string_view text,
                        engine::Vec2 position, bool primary) {
  return ui::button(panel, std::move(name), primary ? "ButtonConfirm" : "ButtonCancel", kButtonSize,
                    position, text,
                    {.fontSize = kButtonFontSize, .color = ui::kWhite, .bold = true});
}

}  // namespace kalvor::account
