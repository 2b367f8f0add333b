/*
 * Shared vocabulary of the tutorial: the speakers with their name labels and face sprites, and the
 * places a finger can take around its target. The lookups return views of string constants, so
 * callers may keep them without copying.
 */
#pragma once

// Who talks in the dialog box, and where the finger stands beside its target.

#include <string_view>

namespace kalvor {

// Numbering starts at 1, so a zero value is no listed speaker and takes the default branch of both
// lookups.
enum class Speakers : int {
  Kalvor_Happy = 1,
  Kalvor_Confused = 2,
  Kalvor_Sad = 3,
  Kalvor_Clap = 4,
  King_Deceased = 5,
  Minister_PokerFace = 6,
  Minister_Angry = 7,
  Minister_Excited = 8,
  Minister_Happy = 9,
};

// Each value names the side of the target where the finger stands, not the way it points: Top puts
// it above, pointing down.
enum class ShowDirection : int {
  Top = 0,
  TopRight = 1,
  TopLeft = 2,
  Middle = 3,
  MiddleRight = 4,
  MiddleLeft = 5,
  Bot = 6,
  BotRight = 7,
  BotLeft = 8,
};

inline constexpr std::string_view kKalvorName = "کالور";
inline constexpr std::string_view kKingName = "روح شاه";
inline constexpr std::string_view kMinisterName = "وزیر بدجنس";

// The name label; any value outside the list is the minister's.
inline std::string_view SpeakerName(Speakers speaker) {
  switch (speaker) {
    case Speakers::Kalvor_Happy:
    case Speakers::Kalvor_Confused:
    case Speakers::Kalvor_Sad:
    case Speakers::Kalvor_Clap:
      return kKalvorName;
    case Speakers::King_Deceased:
      return kKingName;
    default:
      return kMinisterName;
  }
}

// The face drawn beside the panel (assets/sprites/<name>.svg).
inline std::string_view SpeakerFace(Speakers speaker) {
  switch (speaker) {
    case Speakers::Kalvor_Happy:
      return "Speaker_Kalvor_Happy";
    case Speakers::Kalvor_Confused:
      return "Speaker_Kalvor_Confused";
    case Speakers::Kalvor_Sad:
      return "Speaker_Kalvor_Sad";
    case Speakers::Kalvor_Clap:
      return "Speaker_Kalvor_Clap";
    case Speakers::King_Deceased:
      return "Speaker_King_Deceased";
    case Speakers::Minister_PokerFace:
      return "Speaker_Minister_PokerFace";
    case Speakers::Minister_Angry:
      return "Speaker_Minister_Angry";
    case Speakers::Minister_Excited:
      return "Speaker_Minister_Excited";
    case Speakers::Minister_Happy:
    // An unlisted value such as 0 or 10 gets this face, in line with the minister's name from
    // SpeakerName.
    default:
      return "Speaker_Minister_Happy";
  }
}

}  // namespace kalvor
