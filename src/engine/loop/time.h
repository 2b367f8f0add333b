// Time of the frame loop, in integer microseconds: the loop sums frame times
// in seconds and rounds the running total, so sixty frames of 1/60 s reach
// exactly one second on frame 60 (not 61, as summed floats would).
#pragma once

#include <cmath>
#include <cstdint>

namespace kalvor::engine {

using Micros = std::int64_t;

inline constexpr double kFrame60 = 1.0 / 60.0;

// The longest span time keeps (about 31 years): waits and tweens longer than
// this, infinity included, last this long, and sums of a few stay in range.
inline constexpr Micros kMaxMicros = 1'000'000'000'000'000;

// Seconds to microseconds, rounded to the nearest; negative becomes 0.
inline Micros toMicros(double seconds) {
  if (!(seconds > 0)) return 0;  // also catches NaN
  if (seconds >= static_cast<double>(kMaxMicros) / 1e6) return kMaxMicros;
  return static_cast<Micros>(std::llround(seconds * 1e6));
}
inline double toSeconds(Micros us) { return static_cast<double>(us) / 1e6; }

struct Time {
  Micros deltaMicros = 0;    // this frame (frames of 1/60 s are 16666 or 16667)
  Micros elapsedMicros = 0;  // since the loop started, this frame included
  std::int64_t frame = 0;    // 1 during the first step, 0 before any

  float delta() const { return static_cast<float>(toSeconds(deltaMicros)); }
  double elapsed() const { return toSeconds(elapsedMicros); }
};

}  // namespace kalvor::engine
