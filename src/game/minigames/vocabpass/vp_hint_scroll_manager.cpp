/*
 * Shows one box at a time by sliding a single row node: box i stands at i * kBoxPitch inside the
 * row, so a row offset of -i * kBoxPitch brings it into view. activeBoxIndex is the state the
 * methods share. Navigation sets it and places the row at once, while a drag moves the row and
 * lets Update derive the index from the result. The expected order is CreateQuestionBoxes,
 * InitialRow, then RowReady. Boxes are addressed by their place in the vector, so a reorder
 * changes what an index means.
 */
#include "game/minigames/vocabpass/vp_hint_scroll_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/utf8.h"
#include "game/shell/letter_tile.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {

using engine::Vec2;

constexpr Vec2 kBoxSize{860, 300};
constexpr Vec2 kClueBoxSize{860, 300};
constexpr float kClueFontSize = 50;
constexpr float kClueWidth = 760;
constexpr Vec2 kCluePosition{0, 70};
constexpr float kHintTileSize = 96;
constexpr float kHintTileGap = 12;
constexpr float kHintRowY = -70;
constexpr float kHintRowYWithoutClue = 0;
constexpr float kHintLetterFontSize = 64;
// A clue box's letter: blank on a white tile until a hint reveals it.
constexpr LetterTileStyle kHintTileLook = [] {
  LetterTileStyle look;
  look.sprite = "VpHintTile";
  // The letter's size as a share of the tile: 64 / 96, about 0.67.
  look.letterScale = kHintLetterFontSize / kHintTileSize;
  look.plain = engine::Color::white();
  return look;
}();
}  // namespace

VP_Hint_ScrollManager::VP_Hint_ScrollManager(engine::Node& rowParent,
                                             std::function<void()> sweepSound)
    : sweepSound_(std::move(sweepSound)) {
  // The row stands on its shown box from the start, whatever path opened the
  // board: a box entering half off the screen hid its clue under the arrow.
  engine::Node& row = rowParent.createChild("QuestionRow");
  row.setPosition({snapPoint, 0});
  scrollPanel = &row;
  // The handler is set before subscribing, so a post cannot arrive while there is none.
  SetHandler(NotificationsName::SetBoxAsInprogress, [this] { SetBoxAsInprogress(); });
  subscription_ =
      NotificationCenter::DefaultCenter().Subscribe(*this, NotificationsName::SetBoxAsInprogress);
}

VP_Hint_ScrollManager::~VP_Hint_ScrollManager() = default;

// Appends to the boxes without clearing them, and hintBoxCount keeps its old value until
// InitialRow runs. Does nothing when the row node is gone.
void VP_Hint_ScrollManager::CreateQuestionBoxes(
    bool withDescription, const std::vector<std::string>& questions,
    const std::vector<std::string>& answers, int answerNeedToPassLevel,
    const std::vector<VocabDB::Vocabulary>& totalPossibleVocabs) {
  engine::Node* row = scrollPanel.get();
  if (!row) return;
  auto makeBox = [&](const std::string& clue, const std::string& answer,
                     const std::string& letters) {
    engine::Node& node =
        ui::picture(*row, "QuestionBox", withDescription ? "VpClueBox" : "VpQuestionBox",
                    withDescription ? kClueBoxSize : kBoxSize);
    // Puts each new box behind the earlier ones in sibling order: of three boxes, the first ends
    // at sibling index 2 and the last at 0.
    node.setAsFirstSibling();
    VP_HintBox box;
    box.node = &node;
    box.questionText = clue;
    box.reservedAnswer = answer;
    if (withDescription) {
      ui::LabelStyle style;
      style.fontSize = kClueFontSize;
      style.boxWidth = kClueWidth;
      style.color = ui::kInk;
      ui::label(node, "Clue", clue, kCluePosition, style);
    }
    engine::Node& grid = node.createChild("HintsGrid");
    grid.setPosition({0, withDescription ? kHintRowY : kHintRowYWithoutClue});
    box.hintsGrid = &grid;
    const auto split = engine::utf8::letterTexts(letters);
    const int n = static_cast<int>(split.size());
    const float pitch = kHintTileSize + kHintTileGap;
    // Laid out left to right; the list is then reversed so that element 0,
    // the first letter, is the tile laid out last: the rightmost one.
    for (int i = 0; i < n; ++i) {
      // Centres the tiles on the grid: four of them at a pitch of 108 stand at -162, -54, 54 and
      // 162.
      const float x = (static_cast<float>(i) - static_cast<float>(n - 1) / 2) * pitch;
      const LetterTile tile =
          LetterTile::Make(grid, "HintTile", "", kHintTileSize, {x, 0}, kHintTileLook);
      VP_HintTIle hintTile;
      hintTile.backGroundImage = tile.node();
      hintTile.letterImage = tile.letterNode();
      box.hintTiles.push_back(hintTile);
    }
    std::reverse(box.hintTiles.begin(), box.hintTiles.end());
    boxes.push_back(std::move(box));
  };
  if (withDescription) {
    // Box i reads entry i of all three lists, so the shortest list caps the count as well: 5
    // needed answers with 4 questions give 4 boxes. The tiles are counted from the vocabulary
    // entry's text, not from the answer.
    const int count =
        std::min({answerNeedToPassLevel, static_cast<int>(questions.size()),
                  static_cast<int>(answers.size()), static_cast<int>(totalPossibleVocabs.size())});
    for (int i = 0; i < count; ++i) {
      const auto k = static_cast<std::size_t>(i);
      makeBox(questions[k], answers[k], totalPossibleVocabs[k].vocab);
    }
  } else {
    // Without clues the needed number of answers plays no part: each answer gets a box, and its
    // own letters make the tiles.
    for (const std::string& word : answers) makeBox({}, word, word);
  }
  layoutBoxes();
}

void VP_Hint_ScrollManager::layoutBoxes() {
  for (std::size_t i = 0; i < boxes.size(); ++i)
    if (engine::Node* n = boxes[i].node.get())
      n->setPosition({static_cast<float>(i) * kBoxPitch, 0});
}

// Until this runs hintBoxCount is 0, and navigate refuses every move.
void VP_Hint_ScrollManager::InitialRow() {
  hintBoxCount = static_cast<int>(boxes.size());
  // Boxes stand one pitch apart (a single box has no neighbour to measure).
  _boxDistance = static_cast<int>(kBoxPitch);
}

// The flag lets Update leave its holding branch, and with it lets a drag change activeBoxIndex.
void VP_Hint_ScrollManager::RowReady() {
  _rowInitialized = true;
  NotificationCenter::DefaultCenter().PostNotification(this,
                                                       NotificationsName::CheckForCorrectAnswer);
}

void VP_Hint_ScrollManager::StartDrag() { _dragging = true; }
void VP_Hint_ScrollManager::Drag(float dx) {
  if (!_dragging) return;
  // The row may travel from the last box to the first and no further: with 3 boxes, from -2200 to
  // 0.
  const float lowest = -static_cast<float>(std::max(hintBoxCount - 1, 0)) * kBoxPitch;
  placeRow(std::clamp(offset() + dx, lowest, 0.0f));
}
// Nothing snaps here; the next Update eases the row to the box the drag left active.
void VP_Hint_ScrollManager::EndDrag() { _dragging = false; }

float VP_Hint_ScrollManager::offset() const {
  const engine::Node* row = scrollPanel.get();
  return row ? row->position().x : 0;
}

void VP_Hint_ScrollManager::placeRow(float x) {
  if (engine::Node* row = scrollPanel.get()) row->setPosition({x, 0});
}

// The common path of the next and previous moves. An index out of range is clamped to the row, and
// a refused move changes nothing and makes no sound.
bool VP_Hint_ScrollManager::navigate(int target, bool withDescription, bool check) {
  if (hintBoxCount <= 0) return false;
  target = std::clamp(target, 0, hintBoxCount - 1);
  if (!withDescription) {
    const VP_HintBox* shown = GetActiveHintBox();
    const VP_HintBox* next = GetBoxByIndex(target);
    // Unsolved words cannot be browsed from one to another.
    if (!(next && next->solved) && !(shown && shown->solved)) return false;
  }
  // Set before the check is posted, so that GetActiveHintBox already gives the new box to whoever
  // handles it.
  activeBoxIndex = target;
  if (check)
    NotificationCenter::DefaultCenter().PostNotification(this,
                                                         NotificationsName::CheckForCorrectAnswer);
  placeRow(-static_cast<float>(target * _boxDistance));
  if (sweepSound_) sweepSound_();
  return true;
}

// Wraps from the last box to the first. The answer check is posted only on boards with clues.
void VP_Hint_ScrollManager::MoveToNextBoxPosition(bool withDescription) {
  const int target = activeBoxIndex + 1 >= hintBoxCount ? 0 : activeBoxIndex + 1;
  navigate(target, withDescription, withDescription);
}

// From the first box a board with clues wraps to the last one. Without clues it jumps to the box
// in progress instead: with box 2 of 4 in progress, box 0 leads to 2. navigate still wants one of
// the two solved.
void VP_Hint_ScrollManager::MoveToPreviousBoxPosition(bool withDescription) {
  int target = activeBoxIndex - 1;
  if (activeBoxIndex == 0) {
    if (withDescription) {
      target = hintBoxCount - 1;
    } else {
      target = 0;
      for (int i = 0; i + 1 < hintBoxCount; ++i)
        if (boxes[static_cast<std::size_t>(i)].InProgress) {
          target = i;
          break;
        }
    }
  }
  navigate(target, withDescription, withDescription);
}

// A direct move without navigate's browsing rule, sweep sound or answer check. An index outside
// the row is ignored.
void VP_Hint_ScrollManager::MoveToBoxPosition(int destinationIndex) {
  if (destinationIndex == activeBoxIndex) return;
  if (destinationIndex < 0 || destinationIndex >= static_cast<int>(boxes.size())) return;
  activeBoxIndex = destinationIndex;
  placeRow(-static_cast<float>(destinationIndex * _boxDistance));
}

// A box in progress wins wherever it stands. Otherwise the unsolved box closest to snapPoint is
// taken, and on equal distances the lower index, since only a strictly smaller distance replaces
// the best.
int VP_Hint_ScrollManager::FindNearestUnsolvedBox() const {
  for (std::size_t i = 0; i < boxes.size(); ++i)
    if (boxes[i].InProgress) return static_cast<int>(i);
  const VP_HintBox* nearest = nullptr;
  float best = 1e30f;
  for (const VP_HintBox& box : boxes) {
    if (box.solved) continue;
    const engine::Node* n = box.node.get();
    const float x = offset() + (n ? n->position().x : 0);
    const float d = std::fabs(x - snapPoint);
    if (d < best) {
      best = d;
      nearest = &box;
    }
  }
  // With every box solved the shown index comes back, which MoveToBoxPosition treats as no move.
  if (!nearest) return activeBoxIndex;
  for (std::size_t i = 0; i < boxes.size(); ++i)
    if (boxes[i].reservedAnswer == nearest->reservedAnswer) return static_cast<int>(i);
  return activeBoxIndex;
}

// InProgress is cleared too, or FindNearestUnsolvedBox would go on returning this solved box
// first.
void VP_Hint_ScrollManager::SetBoxAsSolved(int index) {
  if (VP_HintBox* box = GetBoxByIndex(index)) {
    box->solved = true;
    box->InProgress = false;
  }
}

// Leaves the marks of the other boxes alone, unlike SetBoxAsInprogress below, which keeps a single
// one.
void VP_Hint_ScrollManager::SetBoxAsInProgress(int index) {
  if (VP_HintBox* box = GetBoxByIndex(index)) box->InProgress = true;
}

// Runs on the notification of the same name. If the shown box is solved, it only moves the row and
// leaves the marks as they are.
void VP_Hint_ScrollManager::SetBoxAsInprogress() {
  VP_HintBox* shown = GetActiveHintBox();
  if (!shown) return;
  if (shown->solved) {
    MoveToBoxPosition(FindNearestUnsolvedBox());
    return;
  }
  for (VP_HintBox& box : boxes) box.InProgress = false;
  shown->InProgress = true;
}

// The pointer leads into the vector, so it must not be kept across CreateQuestionBoxes or a
// reorder.
VP_HintBox* VP_Hint_ScrollManager::GetBoxByIndex(int index) {
  if (index < 0 || index >= static_cast<int>(boxes.size())) return nullptr;
  return &boxes[static_cast<std::size_t>(index)];
}

VP_HintBox* VP_Hint_ScrollManager::GetActiveHintBox() { return GetBoxByIndex(activeBoxIndex); }

// Compares addresses, so only a pointer obtained from this vector is found; anything else gives
// -1.
int VP_Hint_ScrollManager::GetHintBoxIndex(const VP_HintBox* box) const {
  for (std::size_t i = 0; i < boxes.size(); ++i)
    if (&boxes[i] == box) return static_cast<int>(i);
  return -1;
}

// Matches on the answer text alone and does not look at the solved flag; null means no box holds
// that word.
VP_HintBox* VP_Hint_ScrollManager::GetSolvedHintBox(const std::string& playerAnswer) {
  for (VP_HintBox& box : boxes)
    if (box.reservedAnswer == playerAnswer) return &box;
  return nullptr;
}

int VP_Hint_ScrollManager::FindBoxSortIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(boxes.size())) return -1;
  const engine::Node* n = boxes[static_cast<std::size_t>(index)].node.get();
  return n ? n->siblingIndex() : -1;
}

// Moves the solved box ahead of the last active one. With both indices at 2, the order 0, 1, 2, 3
// becomes 0, 2, 1, 3. activeBoxIndex is not adjusted, so afterwards it names whichever box stands
// at that place.
void VP_Hint_ScrollManager::ChangeBoxSortOrderToLastSolved(int solvedBoxIndex,
                                                           int lastActiveBoxIndex) {
  if (solvedBoxIndex < 0 || solvedBoxIndex >= static_cast<int>(boxes.size())) return;
  if (lastActiveBoxIndex < 0 || lastActiveBoxIndex >= static_cast<int>(boxes.size())) return;
  // Read before the vector changes, while lastActiveBoxIndex still names the intended box.
  const int place = FindBoxSortIndex(lastActiveBoxIndex);
  if (engine::Node* n = boxes[static_cast<std::size_t>(solvedBoxIndex)].node.get())
    n->setSiblingIndex(place);
  VP_HintBox moved = std::move(boxes[static_cast<std::size_t>(solvedBoxIndex)]);
  boxes.erase(boxes.begin() + solvedBoxIndex);
  const int at = std::min(std::max(lastActiveBoxIndex - 1, 0), static_cast<int>(boxes.size()));
  boxes.insert(boxes.begin() + at, std::move(moved));
  // Positions follow the vector order, so they must be set again after the move.
  layoutBoxes();
}

void VP_Hint_ScrollManager::Update(float frameTime) {
  // The share of the remaining way covered in this frame: about 0.17 at 60 frames a second. The
  // clamp makes a frame of 0.1 s or longer land exactly instead of overshooting.
  const float k = std::clamp(ScrollSpeed * frameTime, 0.0f, 1.0f);
  // This branch uses kBoxPitch because _boxDistance is still 0 before InitialRow.
  if (!_rowInitialized) {
    // Not ready yet: the row holds on the shown box (no browsing, no check).
    const float shown = snapPoint - static_cast<float>(activeBoxIndex) * kBoxPitch;
    placeRow(offset() + (shown - offset()) * k);
    return;
  }
  if (_dragging) {
    // The smallest distance has to be known before a box can be matched to it, hence two passes.
    // With the row at -700, box 0 is 700 away and box 1 is 400 away, so box 1 becomes active.
    _nearestDistance = 1e30f;
    std::vector<float> d(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const engine::Node* n = boxes[i].node.get();
      d[i] = std::fabs(offset() + (n ? n->position().x : 0) - snapPoint);
      _nearestDistance = std::min(_nearestDistance, d[i]);
    }
    for (std::size_t i = 0; i < boxes.size(); ++i)
      if (std::fabs(d[i] - _nearestDistance) <= DistanceCompareAmount)
        activeBoxIndex = static_cast<int>(i);
    return;
  }
  const float target = -static_cast<float>(activeBoxIndex * _boxDistance);
  placeRow(offset() + (target - offset()) * k);
}

}  // namespace kalvor
