/*
 * Draws a countdown as a ring of segments around a number. The fill, from 0 to 1, decides how many
 * segments are lit, counted clockwise from the top; MoveFill glides it to a new value and redraws
 * at every step. The number is set separately through ShowSeconds, so the caller keeps the two in
 * step.
 */
#include "game/shell/ring_timer.h"

#include <algorithm>
#include <cmath>

#include "engine/persian_digits.h"
#include "game/shell/widgets.h"

namespace kalvor {

RingTimer::RingTimer(const engine::OwnerToken& owner, engine::Tweener& tweens, engine::Node& parent,
                     engine::Vec2 position, Style style, engine::Color colour)
    : owner_(owner), tweens_(tweens), style_(std::move(style)), colour_(colour) {
  engine::Node& ring =
      ui::picture(parent, style_.name, style_.sprite, {style_.size, style_.size}, position);
  ring_ = &ring;
  for (int i = 0; i < style_.segments; ++i) {
    // Clockwise from the top, as a clock's hand runs down.
    const double degrees = 90.0 - 360.0 * i / style_.segments;
    const double rad = degrees * M_PI / 180.0;
    const engine::Vec2 at{style_.radius * static_cast<float>(std::cos(rad)),
                          style_.radius * static_cast<float>(std::sin(rad))};
    const std::string name = style_.segmentName + std::to_string(i);
    engine::Node* segment = nullptr;
    if (style_.segmentSprite.empty()) {
      segment = &ring.createChild(name);
      segment->setPosition(at);
      segment->setFill(style_.segmentSize, colour_);
    } else {
      segment = &ui::picture(ring, name, style_.segmentSprite, style_.segmentSize, at);
    }
    // The top segment, at 90 degrees, stays upright and the others turn with the ring: of 12
    // segments, number 3 sits at the right, turned by -90.
    segment->setRotation(static_cast<float>(degrees) - 90.0f);
    segments_.push_back(segment);
  }
  text_ = &ui::label(ring, style_.textName, "", style_.textOffset,
                     {.fontSize = style_.fontSize, .color = ui::kIvory, .bold = true});
  draw();
}

void RingTimer::ShowSeconds(int seconds) {
  if (engine::Node* t = text_.get())
    ui::setLabelText(*t, engine::persianNumber(std::max(0, seconds)));
}

void RingTimer::MoveFill(float fill) {
  fill = std::clamp(fill, 0.0f, 1.0f);
  // Two glides would both write fill_. The new one starts from the value now shown, so the ring
  // does not jump.
  glide_.kill();
  glide_ = tweens_.value(fill_, fill, style_.glideSeconds, [this](float v) {
    fill_ = v;
    draw();
  });
  glide_.setOwner(owner_);
}

void RingTimer::SetColour(engine::Color colour) {
  colour_ = colour;
  draw();
}

std::string RingTimer::shownSeconds() const { return ui::labelText(text_); }

// Rounds up: of 12 segments, a fill of 0.5 lights 6 and 0.51 lights 7. The small amount taken off
// keeps a float error just above a whole number from lighting one more.
int RingTimer::litSegments() const {
  // A segment stays lit while any of its share of the time is left.
  const int lit = static_cast<int>(std::ceil(fill_ * static_cast<float>(style_.segments) - 1e-4f));
  return std::clamp(lit, 0, style_.segments);
}

// Depending on the style, unlit segments either stay visible in the unlit colour or are switched
// off.
void RingTimer::draw() {
  const int lit = litSegments();
  for (int i = 0; i < static_cast<int>(segments_.size()); ++i) {
    engine::Node* segment = segments_[static_cast<std::size_t>(i)].get();
    if (!segment) continue;
    const bool on = i < lit;
    if (style_.unlitShown) {
      segment->setColor(on ? colour_ : style_.unlit);
    } else {
      segment->setActive(on);
      segment->setColor(colour_);
    }
  }
}

}  // namespace kalvor
