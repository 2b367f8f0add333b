#pragma once

// The fixed numbers of the Wakpad machine: its time limit, the time a solved
// word or a ticket buys, the spin's lock and animations, the star thresholds
// and the skins with their light clips. One place, read by the play state and
// by the board.

#include <string_view>

#include "game/core/shared_enums.h"

namespace kalvor::wakpad {

// Timings (seconds).
inline constexpr double kFirstSpinDelay = 1.0;   // from set-up to the first automatic spin
inline constexpr double kTimerStartDelay = 1.0;  // from the first spin to the countdown
inline constexpr double kSpinLockSeconds = 2.0;
inline constexpr double kClueFlashSeconds = 0.15;
inline constexpr double kTilePassStepSeconds = 0.015;  // one tile of one flash pass
inline constexpr double kGlideSeconds = 0.3;           // the target tile of a swap
inline constexpr double kSwapPauseSeconds = 0.5;       // no swap after the glide
inline constexpr double kFinalResultDelay = 2.0;       // star 3 to the final result
inline constexpr double kRingFillSeconds = 0.75;
inline constexpr double kCoinEffectSeconds = 4.75;
inline constexpr double kGaugeSeconds = 1.0;
inline constexpr double kWaveShrinkSeconds = 0.2;
inline constexpr double kWaveGrowSeconds = 0.1;
inline constexpr double kWaveGapSeconds = 0.05;
inline constexpr double kWaveAfterSeconds = 0.5;
inline constexpr double kLightsBackSeconds = 1.5;
inline constexpr double kStarJumpSeconds = 0.75;
inline constexpr float kStarJumpScale = 3.0f;

// Flashing clues and letter passes of a spin, by who spun.
inline constexpr int kPlayerSpinClues = 10;
inline constexpr int kAutoSpinClues = 7;
inline constexpr int kPlayerSpinPasses = 20;
inline constexpr int kAutoSpinPasses = 10;
// The first 34 entries of the letter table flash during a spin.
inline constexpr int kFlashLetterCount = 34;

inline constexpr int kStarCount = 3;
inline constexpr std::string_view kSourceLabel = "Wakpad";

// Four-letter words play on the short timings, every other length on the long ones.
constexpr bool ShortTimings(int puzzleSize) { return puzzleSize == 4; }
// Seconds per word of the limit, and seconds a solved word adds.
constexpr int SecondsPerWord(int puzzleSize) { return ShortTimings(puzzleSize) ? 3 : 4; }
constexpr int SolvedWordSeconds(int puzzleSize) { return SecondsPerWord(puzzleSize); }
// Seconds a Ticket buys when the time has run out.
constexpr int ContinueSeconds(int puzzleSize) { return ShortTimings(puzzleSize) ? 10 : 14; }
// The game's time limit: 10 words of 4 letters 30 s, 8 words of 5 letters 32 s.
constexpr float PuzzleTime(int puzzleSize, int maxScore) {
  return static_cast<float>(SecondsPerWord(puzzleSize) * maxScore);
}

// Star thresholds: a quarter and a half of maxScore by integer division
// (10 gives 2 and 5, 7 gives 1 and 3, 3 gives 0 and 1), and all of it.
struct StarThresholds {
  int quarter = 0;
  int half = 0;
  int full = 0;
};
constexpr StarThresholds Thresholds(int maxScore) { return {maxScore / 4, maxScore / 2, maxScore}; }

// The star a score reaches, 0 for none: the tests run quarter, half, full and
// the first that holds decides, so a quarter of 0 never gives star 1.
constexpr int StarForScore(int score, int maxScore) {
  const StarThresholds t = Thresholds(maxScore);
  if (score == t.quarter) return 1;
  if (score == t.half) return 2;
  if (score == t.full) return 3;
  return 0;
}

// Machine skins by difficulty.
enum class WakpadSkin { GOLDEN, VIOLET, BRONZE };
constexpr WakpadSkin SkinFor(PuzzleDifficulty difficulty) {
  switch (difficulty) {
    case PuzzleDifficulty::Normal:
      return WakpadSkin::VIOLET;
    case PuzzleDifficulty::Hard:
      return WakpadSkin::BRONZE;
    default:
      return WakpadSkin::GOLDEN;
  }
}
// The violet machine is drawn turned in the screen plane.
inline constexpr float kVioletRotation = 270.0f;

// Light clips of the machine's layers.
inline constexpr std::string_view kMiddleIdleClip = "Wakpad_Middle_IDLE_02";
constexpr std::string_view NeonIdleClip(WakpadSkin skin) {
  switch (skin) {
    case WakpadSkin::VIOLET:
      return "Wakpad_Neon_Violet_IDLE";
    case WakpadSkin::BRONZE:
      return "Wakpad_Neon_Bronze_IDLE";
    default:
      return "Wakpad_Neon_Golden_IDLE";
  }
}
constexpr std::string_view WinClip(WakpadSkin skin) {
  switch (skin) {
    case WakpadSkin::VIOLET:
      return "Wakpad_Win_Violet";
    case WakpadSkin::BRONZE:
      return "Wakpad_Win_Bronze";
    default:
      return "Wakpad_Win_Golden";
  }
}

}  // namespace kalvor::wakpad
