#include "game/shell/text_box.h"

#include <algorithm>
#include <utility>

#include "engine/scene/component.h"
#include "engine/scene/input.h"
#include "engine/scene/scene.h"
#include "engine/scene/text_measurer.h"
#include "engine/utf8.h"
#include "game/shell/widgets.h"

namespace kalvor::ui {

namespace {

constexpr const char* kPlateAsset = "UserNamePlate";
// The plate's frame takes this much of each side; the text stays inside.
constexpr float kInnerWidth = 0.76f;
constexpr float kFontOfHeight = 0.40f;
constexpr float kLabelLift = 4;
constexpr float kCaretWidth = 5;
constexpr float kCaretGap = 6;
// Silver dark of the palette: the hint reads as a placeholder, not as text.
constexpr engine::Color kHintColor{0x7F / 255.f, 0x8E / 255.f, 0x9E / 255.f, 1};
// The focused plate warms a little, so the player sees where letters go.
constexpr engine::Color kFocusTint{1, 0.97f, 0.86f, 1};
// Fewer letters than this never fill the box (the narrowest letter is wider
// than a fifth of the font size): a long text is cut to it before measuring.
constexpr float kNarrowestLetter = 0.2f;

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// The paragraph direction the renderer gives a text: that of its first
// strong letter, right to left when there is none (an empty box, digits).
// An e-mail or a Latin code then reads from the left, with the caret after it.
bool leftToRight(std::string_view text) {
  for (const char32_t c : engine::utf8::split(text)) {
    if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= 0xC0 && c <= 0x24F))
      return true;
    if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
        (c >= 0xFE70 && c <= 0xFEFF))
      return false;
  }
  return false;
}

// Shows the caret and the tint while the plate has the keyboard; follows the
// end of the text: its left side in Persian, its right side in Latin.
class FocusLook final : public engine::Component {
 public:
  FocusLook(engine::NodeRef label, engine::NodeRef caret) : label_(label), caret_(caret) {}

  void update(const engine::Time&) override {
    engine::Scene* scene = node().scene();
    const bool focused = scene && scene->input().focused() == &node();
    // Only on a change: a tint the screen gave the plate stays.
    if (focused != tinted_) {
      tinted_ = focused;
      if (focused) {
        before_ = node().color();
        node().setColor({before_.r * kFocusTint.r, before_.g * kFocusTint.g,
                         before_.b * kFocusTint.b, before_.a});
      } else {
        node().setColor(before_);
      }
    }
    engine::Node* caret = caret_.get();
    engine::Node* label = label_.get();
    if (!caret || !label) return;
    caret->setActive(focused);
    if (!focused) return;
    const engine::TextContent* t = label->text();
    float width = 0;
    if (t && !showingHint) {
      engine::TextContent line = *t;
      line.boxWidth = 0;
      width = scene->textMeasurer().measure(line).x;
    }
    // Before the first letter of the hint, after the last of the text.
    const float half = (t ? t->boxWidth : 0) / 2;
    const float right = label->position().x + half;
    const float left = label->position().x - half;
    float x = right - width - kCaretGap;
    if (showingHint) x = right + kCaretGap;
    if (!showingHint && leftToRight) x = left + width + kCaretGap;
    caret->setPosition({std::clamp(x, left, right + kCaretGap), caret->position().y});
  }

  bool showingHint = true;
  bool leftToRight = false;

 private:
  engine::NodeRef label_;
  engine::NodeRef caret_;
  bool tinted_ = false;
  engine::Color before_ = kWhite;
};

}  // namespace

TextBox::TextBox(engine::Node& parent, std::string name, std::string_view hint, engine::Vec2 size,
                 engine::Vec2 position, const engine::OwnerToken& owner)
    : hint_(hint) {
  engine::Node& plate = picture(parent, std::move(name), kPlateAsset, size, position);
  plate.setHitShape(engine::HitShape::rectangle());
  node_ = &plate;

  LabelStyle style;
  style.fontSize = size.y * kFontOfHeight;
  style.color = kHintColor;
  style.boxWidth = size.x * kInnerWidth;
  style.align = engine::TextAlign::Right;
  engine::Node& text = label(plate, "Text", hint_, {0, kLabelLift}, style);
  label_ = &text;

  engine::Node& caret = plate.createChild("Caret");
  caret.setFill({kCaretWidth, style.fontSize * 1.1f}, kInk);
  caret.setPosition({style.boxWidth / 2, kLabelLift});
  caret.setActive(false);

  plate.addComponent<FocusLook>(label_, &caret);

  plate.setHandlerOwner(owner);
  plate.onText([this](const engine::TextEventData& e) {
    switch (e.kind) {
      case engine::TextEventKind::Type:
        type(e.text);
        break;
      case engine::TextEventKind::Backspace:
        if (!text_.empty()) setText(engine::utf8::dropLast(text_));
        break;
      case engine::TextEventKind::Enter: {
        // The handler may close the popup and this box with it.
        const std::function<void()> submit = onSubmit;
        if (submit) submit();
        break;
      }
    }
  });
  refresh();
}

TextBox::~TextBox() {
  // The handler captures this box; the node may outlive it. A box that goes
  // while it has the focus lets it go too, or the keyboard stays open.
  if (engine::Node* n = node_.get()) {
    if (focused())
      if (engine::Scene* scene = n->scene()) scene->input().setFocus(nullptr);
    n->onText(nullptr);
  }
}

engine::Node& TextBox::node() const { return *node_.get(); }

bool TextBox::focused() const {
  engine::Node* n = node_.get();
  return n && n->scene() && n->scene()->input().focused() == n;
}

void TextBox::focus() {
  engine::Node* n = node_.get();
  if (n && n->scene()) n->scene()->input().setFocus(n);
}

void TextBox::setText(std::string text) {
  text_.clear();
  type(text);
  refresh();
}

void TextBox::type(std::string_view typed) {
  std::u32string letters = engine::utf8::split(engine::utf8::dropInvalid(typed));
  std::u32string now = engine::utf8::split(text_);
  for (char32_t c : letters) {
    if (isControl(c)) continue;
    if (maxLetters_ > 0 && static_cast<int>(now.size()) >= maxLetters_) break;
    now.push_back(c);
  }
  text_ = engine::utf8::join(now);
  refresh();
}

void TextBox::refresh() {
  engine::Node* l = label_.get();
  if (!l) return;
  if (engine::TextContent* t = l->text()) {
    t->color = text_.empty() ? kHintColor : kInk;
    if (text_.empty()) {
      t->text = hint_;
    } else {
      // One line: a text wider than the box shows its end, where the
      // letters are typed.
      const engine::TextMeasurer& measurer =
          l->scene() ? l->scene()->textMeasurer() : engine::defaultTextMeasurer();
      std::u32string letters = engine::utf8::split(text_);
      const auto most = static_cast<std::size_t>(t->boxWidth / (t->fontSize * kNarrowestLetter));
      if (letters.size() > most) letters.erase(0, letters.size() - most);
      engine::TextContent line = *t;
      line.boxWidth = 0;
      bool cut = letters.size() < engine::utf8::length(text_);
      while (!letters.empty()) {
        line.text = (cut ? "\u2026" : "") + engine::utf8::join(letters);
        if (measurer.measure(line).x <= t->boxWidth) break;
        letters.erase(0, 1);
        cut = true;
      }
      t->text = line.text;
    }
    // A Latin text starts at the box's left edge, as it is read.
    const bool ltr = !text_.empty() && leftToRight(text_);
    t->align = ltr ? engine::TextAlign::Left : engine::TextAlign::Right;
    if (engine::Node* n = node_.get()) {
      if (auto* look = n->getComponent<FocusLook>()) {
        look->showingHint = text_.empty();
        look->leftToRight = ltr;
      }
    }
    return;
  }
  if (engine::Node* n = node_.get())
    if (auto* look = n->getComponent<FocusLook>()) look->showingHint = text_.empty();
}

}  // namespace kalvor::ui
