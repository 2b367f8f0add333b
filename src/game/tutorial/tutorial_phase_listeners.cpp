#include "game/tutorial/tutorial_phase_listeners.h"

#include "game/board/map_controller.h"
#include "game/board/map_point.h"
#include "game/core/handy_logger.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor {

namespace {

using namespace tutorial;

template <class E>
const E* as(const TutorialMoment& m) {
  return std::get_if<E>(&m.event);
}

bool vocabPassShown(const TutorialMoment& m) {
  const auto* s = as<ScreenShown>(m);
  return s && s->screen == Shown::MiniGame && s->puzzle == PuzzleType::VocabPass;
}

bool mapShown(const TutorialMoment& m) {
  const auto* s = as<ScreenShown>(m);
  return s && s->screen == Shown::Map;
}

// The tutorial's own points: a TutorialActionPoint's amount says which one.
bool actionPoint(const PointEntered& e, int amount) {
  return e.point.pointDetails.itemType == ItemType::TutorialActionPoint &&
         e.point.pointDetails.ItemAmount == amount;
}

void map02(const TutorialMoment& m) {
  if (m.running && as<ItemsCollected>(m)) m.tutorial.IncreaseTutorialStep();
}

// The first VocabPass board: its coming up, then each word the player finds.
void vp01(const TutorialMoment& m) {
  if (!m.running) return;
  if (vocabPassShown(m) || as<WordFound>(m)) m.tutorial.IncreaseTutorialStep();
}

void map03(const TutorialMoment& m) {
  if (m.running && mapShown(m)) m.tutorial.IncreaseTutorialStep();
}

// The second board teaches the letter hint; its escape point ends the phase.
void vp02(const TutorialMoment& m) {
  if (!m.running) return;
  if (vocabPassShown(m) || as<HintUsed>(m)) return m.tutorial.IncreaseTutorialStep();
  if (const auto* e = as<PointEntered>(m); e && actionPoint(*e, 0)) {
    m.tutorial.IncreaseAndSetActiveTutorial();
    m.tutorial.IncreaseTutorialStep();
  }
}

// The door of the second stair (or a tap on the map behind it).
void stairs01(const TutorialMoment& m) {
  if (!m.running) return;
  if (as<DoorTouched>(m) || as<PointTapped>(m)) m.tutorial.IncreaseTutorialStep();
}

// The golden pin: its points, its use and the pin collected.
void map04(const TutorialMoment& m) {
  if (!m.running) return;
  if (as<GoldenPinUsed>(m)) return m.tutorial.IncreaseTutorialStep();
  if (const auto* c = as<ItemsCollected>(m)) {
    if (c->goldenPin) m.tutorial.IncreaseTutorialStep();
    return;
  }
  const auto* e = as<PointEntered>(m);
  if (!e) return;
  PointDetails& details = e->point.pointDetails;
  if (details.itemType == ItemType::Puzzle && details.levelNumber == 3) {
    m.tutorial.IncreaseTutorialStep();
  } else if (actionPoint(*e, 0)) {
    m.tutorial.IncreaseAndSetActiveTutorial();
  } else if (actionPoint(*e, 2)) {
    details.itemType = ItemType::EmptyPoint;
    // The tutorial's fixed roll has done its work.
    if (MapPoint* button = e->map.FindPointByObjectName("Level_Button_07"))
      if (button->preDefineDice) button->preDefineDice->Passed = true;
    m.tutorial.IncreaseTutorialStep();
  } else if (actionPoint(*e, 1)) {
    details.itemType = ItemType::EmptyPoint;
    m.tutorial.IncreaseTutorialStep();
  } else if (details.itemType == ItemType::BagOfCoin) {
    m.tutorial.IncreaseTutorialStep();
  }
}

// The golden dice after the portal trap.
void map05(const TutorialMoment& m) {
  if (!m.running) return;
  if (as<GoldenDiceOffered>(m) || as<GoldenDieRolled>(m)) return m.tutorial.IncreaseTutorialStep();
  if (const auto* e = as<PointEntered>(m); e && actionPoint(*e, 1))
    m.tutorial.IncreaseTutorialStep();
}

// The stolen machine: two points in order, then the ticket collected.
void map06(const TutorialMoment& m) {
  if (!m.running) return;
  if (const auto* c = as<ItemsCollected>(m)) {
    if (c->ticket) m.tutorial.IncreaseTutorialStep();
    return;
  }
  const auto* e = as<PointEntered>(m);
  if (!e) return;
  if (actionPoint(*e, 2) && m.tutorial.Step == 0)
    m.tutorial.IncreaseTutorialStep();
  else if (actionPoint(*e, 1) && m.tutorial.Step == 1)
    m.tutorial.IncreaseTutorialStep();
}

// The door's board: its deal (step 1), its clue hint (step 2) and each
// solved window; leaving the door's map for the stairs ends the phase.
void door(const TutorialMoment& m) {
  if (!m.running) return;
  if (as<StairsRequested>(m)) return m.tutorial.IncreaseAndSetActiveTutorial();
  if (as<DoorWordsDealt>(m)) return m.tutorial.SetTutorialStepTo(1);
  if (as<DoorClueShown>(m)) {
    // A second press while the names come up is the same lesson.
    if (m.tutorial.Step == 1) m.tutorial.IncreaseTutorialStep();
    return;
  }
  if (as<DoorWindowSolved>(m)) m.tutorial.IncreaseTutorialStep();
}

void magicMachine(const TutorialMoment& m) {
  if (m.running && as<ItemsCollected>(m))
    HandyLogger::Reference().Log("WE must increase tutorial level");
}

// The name the phase asks for; the map it waits on. The server's answer
// counts even after the record says the tutorial is complete.
void leaderBoards(const TutorialMoment& m) {
  if (as<ProfileUpdated>(m)) return m.tutorial.IncreaseTutorialStep();
  if (m.running && mapShown(m)) m.tutorial.SetTutorialStepTo(1);
}

void nothing(const TutorialMoment&) {}

}  // namespace

TutorialPhaseListener DefaultPhaseListener(TutorialPhase phase) {
  switch (phase) {
    case TutorialPhase::Map_02:
      return map02;
    case TutorialPhase::VP_01:
      return vp01;
    case TutorialPhase::Map_03:
      return map03;
    case TutorialPhase::VP_02:
      return vp02;
    case TutorialPhase::Stairs_01:
      return stairs01;
    case TutorialPhase::Map_04:
      return map04;
    case TutorialPhase::Map_05:
      return map05;
    case TutorialPhase::Map_06:
      return map06;
    case TutorialPhase::Door:
      return door;
    case TutorialPhase::MagicMachine:
      return magicMachine;
    case TutorialPhase::LeaderBoardsAndEvents:
      return leaderBoards;
    default:
      return nothing;
  }
}

}  // namespace kalvor
