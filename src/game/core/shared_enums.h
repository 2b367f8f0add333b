#pragma once

// The enumerations the map, the loader and the mini-games exchange. Values are
// stored and compared as integers.

namespace kalvor {

// The app store this build is made for; the rating prompt chooses its link by it.
enum class BuildStoreTarget : int { GooglePlay = 0, Bazzar = 1, Myket = 2 };
inline constexpr BuildStoreTarget kBuildStoreTarget = BuildStoreTarget::Bazzar;

// What a map point holds.
enum class ItemType : int {
  EmptyPoint = 0,
  Coin = 1,
  MultipleCoin = 2,
  BagOfCoin = 3,
  BarrelOfCoin = 4,
  Ticket = 5,
  MultipleTicket = 6,
  RollOfTicket = 7,
  GoldenPin = 8,
  MultipleGoldenPin = 9,
  GoldenDice = 10,
  MultipleGoldenDice = 11,
  NormalDice = 12,
  MultipleNormalDice = 13,
  WoodenChest = 14,
  SilverChest = 15,
  GoldenChest = 16,
  RoyalChest = 17,
  LegendaryChest = 18,
  Portal = 19,
  TutorialActionPoint = 20,
  SecretItem = 21,
  Puzzle = 22,
  Checkpoint = 23,
};

// Which mini-game a puzzle point starts.
enum class PuzzleType : int {
  None = 0,
  Suduko = 1,
  Wakpad = 2,
  ThreeLetter = 3,
  VocabDoor = 4,
  VocabPass = 5
};

enum class PuzzleDifficulty : int { Easy = 0, Normal = 1, Hard = 2 };

enum class PuzzleLength : int { Length3 = 3, Length4 = 4, Length5 = 5, Length6 = 6, Length7 = 7 };

// Saved state of a map point.
enum class Condition : int { None = 0, Achieved = 1, Solved = 2, Inactive = 3 };

// The game-flow state.
enum class LoadingState : int {
  Loading = 0,
  MainMenuLoaded = 1,
  MiniGameLoaded = 2,
  MapLoaded = 3,
  StairsLoaded = 4,
};

// Which mini-game board is on screen; numbered unlike PuzzleType.
enum class LoadedMiniGame : int {
  None = 0,
  VocabPass = 1,
  VocabDoor = 2,
  ThreeLetter = 3,
  Wakpad = 4,
  Sudoku = 5
};

// There is no phase 0.
enum class TutorialPhase : int {
  Map_01 = 1,
  Map_02 = 2,
  VP_01 = 3,
  Map_03 = 4,
  VP_02 = 5,
  Stairs_01 = 6,
  Map_04 = 7,
  Map_05 = 8,
  Map_06 = 9,
  Door = 10,
  MagicMachine = 11,
  LeaderBoardsAndEvents = 12,
  ThreeLetterMachine = 13,
  Wakpad = 14,
  Last = 15,
};

// The skin of a puzzle machine.
enum class SkinColors : int { GOLDEN = 0, VIOLET = 1, BRONZE = 2 };

// Direction of an interface entry animation.
enum class AnimationDirection : int {
  UpToBottom = 0,
  RightToLeft = 1,
  BottomToUp = 2,
  LeftToRight = 3,
  BackToFront = 4,
  FrontToBack = 5,
};

}  // namespace kalvor
