#pragma once

// What game logic asks of the HUD when a balance changes: the count animation
// of the indicator of an item. The HUD on screen registers itself with
// registerHud and keeps the handle; the handle unregisters when it goes. With
// no HUD registered (null) the calls are skipped.

#include <algorithm>
#include <iterator>
#include <vector>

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
// Registered HUDs, newest last: the newest one is current, and when it goes
// the one before it takes over again.
inline std::vector<HudIndicators*>& registered() {
  static std::vector<HudIndicators*> huds;
  return huds;
}
}  // namespace hud_detail

inline HudIndicators* currentHud() {
  const auto& huds = hud_detail::registered();
  return huds.empty() ? nullptr : huds.back();
}

// A HUD's registration: while it lives the HUD is reachable through
// currentHud(); reset or destruction takes it out again. Movable, not copyable.
class [[nodiscard]] HudRegistration {
 public:
  HudRegistration() = default;
  HudRegistration(HudRegistration&& other) noexcept : hud_(other.hud_) { other.hud_ = nullptr; }
  HudRegistration& operator=(HudRegistration&& other) noexcept {
    if (this != &other) {
      reset();
      hud_ = other.hud_;
      other.hud_ = nullptr;
    }
    return *this;
  }
  HudRegistration(const HudRegistration&) = delete;
  HudRegistration& operator=(const HudRegistration&) = delete;
  ~HudRegistration() { reset(); }

  bool active() const { return hud_ != nullptr; }
  void reset() {
    if (hud_ == nullptr) return;
    auto& huds = hud_detail::registered();
    // Its own entry only (the newest one of this HUD), wherever it stands.
    const auto it = std::find(huds.rbegin(), huds.rend(), hud_);
    if (it != huds.rend()) huds.erase(std::next(it).base());
    hud_ = nullptr;
  }

 private:
  friend HudRegistration registerHud(HudIndicators& hud);
  explicit HudRegistration(HudIndicators& hud) : hud_(&hud) {
    hud_detail::registered().push_back(hud_);
  }
  HudIndicators* hud_ = nullptr;
};

inline HudRegistration registerHud(HudIndicators& hud) { return HudRegistration(hud); }

}  // namespace kalvor
