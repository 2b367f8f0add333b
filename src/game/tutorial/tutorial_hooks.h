#pragma once

// What feature code tells the tutorial: one typed event per moment a phase
// may wait for. Feature code says what happened (TellTutorial) and may ask
// which phase is on (TutorialPhaseIs); the listener of the phase in force
// decides whether the step (or the phase) moves. Nothing outside
// src/game/tutorial/ moves the step counter.

#include <variant>

#include "game/core/shared_enums.h"

namespace kalvor {

class MapController;
struct MapPoint;

namespace tutorial {

// The player touched the current stair's door and its map is loading.
struct DoorTouched {
  int stairNumber = 0;
};
// The die was rolled on the map.
struct DiceRolled {};
// A tap on a point of the map was handled (a checkpoint travelled to, a
// puzzle point or its machine under the piece).
struct PointTapped {};
// The piece stopped on a point and its action ran; the phase may mark the
// point or the map (the tutorial's own points).
struct PointEntered {
  MapPoint& point;
  MapController& map;
};
// The golden-dice offer opened; the golden die was rolled from it.
struct GoldenDiceOffered {};
struct GoldenDieRolled {};
// A golden pin turned the current point into a checkpoint.
struct GoldenPinUsed {};
// A screen came up: the map (its load finished) or a mini-game board.
enum class Shown { Map, MiniGame };
struct ScreenShown {
  Shown screen = Shown::Map;
  PuzzleType puzzle = PuzzleType::None;
};
// A board found one of its words; a letter hint was bought.
struct WordFound {};
struct HintUsed {};
// The collection popup credited its items.
struct ItemsCollected {
  bool goldenPin = false;
  bool ticket = false;
};
// The server took the player's new profile (the name).
struct ProfileUpdated {};
// The player asked for the stairs (the level manager's way to the palace).
struct StairsRequested {};
// The stairs' ThreeLetter popup opened (the machine's lesson goes in there).
struct ThreeLetterPopupOpened {};
// The magic machine was touched in its tutorial round (its panel opened with
// the tutorial's own contents), and that round was claimed.
struct MachineTouched {};
struct MachineClaimed {};
// The door's board dealt the tutorial's words; its clue hint was pressed; a
// window of it was solved.
struct DoorWordsDealt {};
struct DoorClueShown {};
struct DoorWindowSolved {};

}  // namespace tutorial

using TutorialEvent =
    std::variant<tutorial::DoorTouched, tutorial::DiceRolled, tutorial::PointTapped,
                 tutorial::PointEntered, tutorial::GoldenDiceOffered, tutorial::GoldenDieRolled,
                 tutorial::GoldenPinUsed, tutorial::ScreenShown, tutorial::WordFound,
                 tutorial::HintUsed, tutorial::ItemsCollected, tutorial::ProfileUpdated,
                 tutorial::StairsRequested, tutorial::ThreeLetterPopupOpened,
                 tutorial::MachineTouched, tutorial::MachineClaimed, tutorial::DoorWordsDealt,
                 tutorial::DoorClueShown, tutorial::DoorWindowSolved>;

// Hands the event to the running game's tutorial (nothing when none runs).
void TellTutorial(const TutorialEvent& event);
// True while the tutorial runs and `phase` is the one in force.
bool TutorialPhaseIs(TutorialPhase phase);

}  // namespace kalvor
