// Ease curves of the tweens: progress 0..1 in, eased progress out (0 at 0 and
// 1 at 1 for every curve; Back and Elastic overshoot in between).
#pragma once

#include <optional>
#include <string_view>

namespace kalvor::engine {

enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InExpo,
  OutExpo,
  InOutExpo,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
  InElastic,
  OutElastic,
  InOutElastic,
  // A steep ease-in (quartic): slow start, fast arrival. The final jump of a
  // walk lands with it.
  SharpIn,
};

// t is clamped to [0, 1].
float easeValue(Ease ease, float t);

// "Linear", "InSine", "OutBack", "SharpIn", ... (the enumerator names), for
// authored animation settings. Nothing for an unknown name.
std::optional<Ease> easeFromName(std::string_view name);
std::string_view easeName(Ease ease);

}  // namespace kalvor::engine
