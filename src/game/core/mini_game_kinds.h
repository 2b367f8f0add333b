#pragma once

// The mini-game kinds: one row per PuzzleType with everything the rest of the
// game needs to know about a kind (its screen layer, its art and texts, its
// stars, where its victory leads and what it pays). Code that differs by kind
// reads the row; it never switches on the type. Adding a mini-game is a row
// here, its board class and its builder registered in game set-up.

#include <array>
#include <span>
#include <string_view>

#include "game/core/shared_enums.h"

namespace kalvor {

// How a board leaves touch input: VocabPass drags several columns at once.
enum class TouchMode { Single, Multi, AsBefore };

// Where the victory popup leads after its coins.
enum class VictoryRoute {
  Map,                // straight back to the map (VocabPass)
  Stairs,             // to the palace stairs (VocabDoor: the stair is won)
  CollectionThenMap,  // the chests go to the collection popup, then the map
  CollectionThenStairs,
};

// What a won puzzle pays besides its stars.
enum class RewardRule {
  None,
  CoinsPerCount,             // rewardCount x coinsPerCount of the point's difficulty
  FixedCoins,                // `coins`
  Chest,                     // one `chest`
  CoinsAndChestForNewStars,  // only when the point's stored record gained stars:
                             // CoinsPerCount, and `chest` at the full star scale
};

struct MiniGameReward {
  RewardRule rule = RewardRule::None;
  std::array<int, 3> coinsPerCount{};  // by PuzzleDifficulty: easy, normal, hard
  int coins = 0;
  std::string_view chest;  // the asset name
};

struct MiniGameKind {
  PuzzleType type = PuzzleType::None;
  // Ledger and analytics source of what the game pays; also the type's name in logs.
  std::string_view sourceLabel;
  std::string_view title;      // the Persian name the player reads
  std::string_view layerName;  // its full-screen layer
  LoadedMiniGame loaded = LoadedMiniGame::None;
  bool loadingOverlay = false;  // the loading message shows while it fades in
  std::string_view logo;        // the enter-puzzle popup's logo sprite
  std::string_view invitation;  // the enter-puzzle popup's text
  // The point's machine sprite on the map, by PuzzleDifficulty.
  std::array<std::string_view, 3> machineArt{};
  TouchMode touch = TouchMode::Single;
  int starScale = 0;  // stars a point of this kind holds (0: it gives none)
  // A door: entered only with the stair's required stars.
  bool isDoor = false;
  // Its points make up the stars the stair's door asks for.
  bool countsForDoor = false;
  VictoryRoute victoryRoute = VictoryRoute::Map;
  // Seconds the collection popup waits before it leads back.
  double returnWaitSeconds = 0;
  MiniGameReward reward;
};

// The row of a type (PuzzleType::None has a row of neutral values).
const MiniGameKind& MiniGameKindOf(PuzzleType type);
// Every playable kind, in the order the map clears their boards.
std::span<const MiniGameKind> AllMiniGameKinds();

}  // namespace kalvor
