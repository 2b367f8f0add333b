/*
 * Builds letter tiles and recolours them through two node references. Make creates and places a
 * node and passes it to Dress, which adds the sprite, the tint, an optional touch shape and the
 * label before wrapping both nodes. The setters and Pop test their reference first, so a handle
 * whose nodes have gone changes nothing on screen.
 */
#include "game/shell/letter_tile.h"

#include "game/shell/widgets.h"

namespace kalvor {

// The "Letter" child has to exist before this lookup, which is why Dress adds the label first;
// without one, letter() returns an empty string.
LetterTile::LetterTile(engine::Node& tile, LetterTileStyle style)
    : tile_(&tile), letter_(tile.findByName("Letter")), style_(style) {}

LetterTile LetterTile::Make(engine::Node& parent, std::string name, std::string_view letter,
                            float side, engine::Vec2 position, LetterTileStyle style) {
  engine::Node& node = parent.createChild(std::move(name));
  node.setPosition(position);
  return Dress(node, letter, side, style);
}

LetterTile LetterTile::Dress(engine::Node& node, std::string_view letter, float side,
                             LetterTileStyle style) {
  node.setSprite(std::string(style.sprite), {side, side});
  node.setColor(style.plain);
  if (style.takesTouches) node.setHitShape(engine::HitShape::rectangle());
  // The font size follows the side: 100 units at the default scale of 0.6 gives size 60.
  ui::label(node, "Letter", letter, style.letterOffset,
            {side * style.letterScale, style.letter, 0, style.bold, engine::TextAlign::Center});
  return LetterTile(node, style);
}

std::string LetterTile::letter() const {
  const engine::Node* l = letter_.get();
  const auto* text = l ? l->text() : nullptr;
  return text ? text->text : std::string();
}

void LetterTile::SetLetter(std::string_view letter) {
  if (engine::Node* l = letter_.get()) ui::setLabelText(*l, letter);
}

void LetterTile::SetTint(engine::Color tint) {
  if (engine::Node* t = tile_.get()) t->setColor(tint);
}

void LetterTile::SetLetterColor(engine::Color colour) {
  if (engine::Node* l = letter_.get())
    if (auto* text = l->text()) text->color = colour;
}

void LetterTile::SetState(LetterTileState state) {
  state_ = state;
  switch (state) {
    case LetterTileState::Plain:
      SetTint(style_.plain);
      SetLetterColor(style_.letter);
      break;
    case LetterTileState::Highlight:
      SetTint(style_.highlight);
      SetLetterColor(style_.letter);
      break;
    case LetterTileState::Revealed:
      SetTint(style_.revealed);
      SetLetterColor(style_.letter);
      break;
    // A found or rejected word keeps its letters as they were.
    case LetterTileState::Correct:
      // A tile going from Repeated to Correct therefore keeps its light letter.
      SetTint(style_.correct);
      break;
    case LetterTileState::Wrong:
      SetTint(style_.wrong);
      break;
    case LetterTileState::Repeated:
      SetTint(style_.repeated);
      SetLetterColor(style_.letterOnDark);
      break;
  }
}

void LetterTile::Pop(engine::Tweener& tweens, float scale, double seconds) {
  engine::Node* node = tile_.get();
  if (!node) return;
  // Grows, then settles at scale 1 whatever the scale was before; the defaults take 0.15 s each
  // way. The callback holds the tweener by reference, so the tweener must outlive the growth.
  tweens.scale(*node, scale, seconds).setOwner(*node).onComplete([node, &tweens, seconds] {
    tweens.scale(*node, 1.0f, seconds).setOwner(*node);
  });
}

}  // namespace kalvor
