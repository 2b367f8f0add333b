#pragma once

// The authored puzzles reachable from the level manager. Only `sodoko` is read
// through it (by the point's levelId); the VocabDoor board keeps its own copy
// of the sets and VocabPass reads the content manager's levels. Wakpad and
// ThreeLetter draw their words from the content manager and have no sets here.

#include <vector>

#include "game/content/sodoko.h"
#include "game/content/vocab_door.h"
#include "game/content/vocab_pass_data.h"

namespace kalvor {

struct PuzzleRepo {
  std::vector<Sodoko> sodoko;
  std::vector<VocabDoor> vocabDoor;
  VocabPassData vocabPass;
};

}  // namespace kalvor
