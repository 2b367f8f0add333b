#pragma once

// RingTimer: the face of a board's countdown: a ring of lit segments, clockwise
// from the top, around the seconds left in Persian digits. The board says what
// it shows: the seconds, the share of time left (the lit segments glide to it)
// and the colour of the lit segments; the numbers stay the board's clock's
// (Countdown, beside this).

#include <string>
#include <vector>

#include "engine/loop/owner_token.h"
#include "engine/loop/tween.h"
#include "engine/loop/tweener.h"
#include "engine/scene/geometry.h"
#include "engine/scene/node.h"

namespace kalvor {

class RingTimer {
 public:
  struct Style {
    std::string name{};    // the ring picture's node
    std::string sprite{};  // the ring picture
    float size = 250;      // the ring picture's side
    float radius = 95;     // of the segments' centres
    int segments = 32;
    std::string segmentName{};  // followed by the segment's index
    engine::Vec2 segmentSize{22, 22};
    std::string segmentSprite{};  // empty: a plain bar, turned along the ring
    // Unlit segments: drawn in this colour when `unlitShown`, else hidden.
    bool unlitShown = false;
    engine::Color unlit{0, 0, 0, 1};
    std::string textName{};  // the seconds' label
    float fontSize = 72;
    engine::Vec2 textOffset{0, 0};
    double glideSeconds = 0.75;  // a fill change moves over this
  };

  // Builds under `parent` at `position`, full, lit in `colour`. The tweens
  // are bound to `owner` (the board).
  RingTimer(const engine::OwnerToken& owner, engine::Tweener& tweens, engine::Node& parent,
            engine::Vec2 position, Style style, engine::Color colour);

  // The seconds left (never below 0).
  void ShowSeconds(int seconds);
  // The share of time left, 0..1: the lit segments glide there.
  void MoveFill(float fill);
  void SetColour(engine::Color colour);

  engine::Node& ring() const { return *ring_.get(); }
  engine::Node* secondsText() const { return text_.get(); }
  std::string shownSeconds() const;
  float shownFill() const { return fill_; }
  int litSegments() const;
  engine::Color colour() const { return colour_; }

 private:
  void draw();

  const engine::OwnerToken& owner_;
  engine::Tweener& tweens_;
  Style style_;
  engine::NodeRef ring_;
  engine::NodeRef text_;
  std::vector<engine::NodeRef> segments_;
  engine::Tween glide_;
  float fill_ = 1;
  engine::Color colour_;
};

}  // namespace kalvor
