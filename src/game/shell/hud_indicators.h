#pragma once

// What game logic asks of the HUD when a balance changes: the count animation
// of the indicator of an item. The HUD on screen registers itself with
// setCurrentHud; with no HUD on screen (null) the calls are skipped.

namespace kalvor {

class HudIndicators {
 public:
  virtual ~HudIndicators() = default;
  // Count the indicator of item `id` from `previous` up or down to `to`;
  // nothing when the HUD has no indicator for that item.
  virtual void IncreaseIndicatorById(int id, int previous, int to) = 0;
  virtual void DecreaseIndicatorById(int id, int previous, int to) = 0;
};

namespace hud_detail {
inline HudIndicators*& slot() {
  static HudIndicators* hud = nullptr;
  return hud;
}
}  // namespace hud_detail

inline HudIndicators* currentHud() { return hud_detail::slot(); }
inline void setCurrentHud(HudIndicators* hud) { hud_detail::slot() = hud; }

}  // namespace kalvor
