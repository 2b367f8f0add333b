#include "game/online/account_panels.h"

#include "engine/scene/input.h"
#include "engine/scene/scene.h"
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

int LetterCount(std::string_view text) {
  int letters = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++letters;
  return letters;
}

std::string Trimmed(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

bool LongEnough(std::string_view text) { return LetterCount(Trimmed(text)) > kTooShortLetters; }

LoadingAndErrorPopups* Loading() {
  return ReferencesManager::Reference ? ReferencesManager::Reference->loadingAndErrorPopups
                                      : nullptr;
}

void ReleasePanels(const engine::NodeRef& popupLayer, PopupManager& popups,
                   std::span<PopupManager::Panel* const> panels, bool wasShown) {
  if (!popupLayer) return;
  for (PopupManager::Panel* p : panels) {
    if (!p) continue;
    p->back.reset();
    p->onBack = nullptr;
    if (engine::Node* n = p->root.get()) n->destroy();
  }
  if (wasShown) popups.HideTransparentBackground();
}

void DropFocus(ui::TextBox& box) {
  if (!box.focused()) return;
  if (engine::Scene* scene = box.node().scene()) scene->input().setFocus(nullptr);
}

float MessageY(float height) { return height / 2 - kMessageDrop; }

PopupManager::Panel& AddPanel(PopupManager& popups, std::string name, float height,
                              const PanelLook& look) {
  PopupManager::Panel& panel = popups.AddPanel(std::move(name), {kPanelWidth, height});
  engine::Node& root = *panel.root.get();
  root.setHitShape(engine::HitShape::rectangle());
  const float top = height / 2;
  engine::Node& plate =
      ui::picture(root, "TitlePlate", "PopupTitlePlate", kTitlePlateSize, {0, top - kTitleInset});
  ui::label(plate, "Title", look.title, {0, 6},
            {.fontSize = kTitleFontSize, .color = ui::kIvory, .bold = true});
  if (!look.icon.empty())
    ui::picture(root, "Icon", std::string(look.icon), look.iconSize, {0, top - kIconDrop});
  if (!look.message.empty())
    ui::label(root, "Message", look.message, {0, MessageY(height)},
              {.fontSize = kMessageFontSize, .color = ui::kInk, .boxWidth = kMessageWidth});
  return panel;
}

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
