#pragma once

#include <cstdint>

namespace kalvor::engine {

// The one source of randomness. Every draw in the game goes through it so that
// tests can seed it and replay a game exactly.
class Random {
 public:
  virtual ~Random() = default;
  // Uniform int in [lo, hi); lo when hi <= lo.
  virtual int range(int lo, int hi) = 0;
  // Uniform double in [0, 1).
  virtual double unit() = 0;
};

// xoshiro256** seeded through splitmix64: small, fast and the same on every
// platform (std distributions are not).
class SeededRandom final : public Random {
 public:
  explicit SeededRandom(std::uint64_t seed);
  int range(int lo, int hi) override;
  double unit() override;
  std::uint64_t next();

 private:
  std::uint64_t s_[4];
};

}  // namespace kalvor::engine
