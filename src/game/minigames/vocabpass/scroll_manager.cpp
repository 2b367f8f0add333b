/*
 * Runs one vertical strip of letter tiles: it slides in, follows the finger and eases back onto a
 * tile. The tiles and activeLettersCount must be in place before InitialColumn, which positions
 * the tiles and starts the first slide. After that Update does the work in a fixed order: a
 * running slide, the start countdown, the drift out of view, a drag's measuring and last the snap.
 * _nearestLetterIndex ties these together: a drag sets it, the snap aims at it and CenterTile
 * reads it.
 */
#include "game/minigames/vocabpass/scroll_manager.h"

#include <algorithm>
#include <cmath>

#include "game/core/randomizer.h"

namespace kalvor {

namespace {

constexpr float kFadeLength = 60;  // canvas units over which a tile leaves the window
constexpr float kAnswerMoveSeconds = 0.5f;

// Fast at first, slow at the end: t = 0.5 gives 0.75, while 0 and 1 map to themselves.
float easeOut(float t) { return 1 - (1 - t) * (1 - t); }

}  // namespace

void VP_Tile::setCenterLetterIndex(int index) {
  _centerLetterIndex = index;
  if (letterText == "?") return;
  engine::Node* tile = node.get();
  if (!tile) return;
  const bool centred = index == positionIndex;
  LetterTile(*tile, Scroll_Manager::kTileLook)
      .SetState(centred ? LetterTileState::Highlight : LetterTileState::Plain);
}

// Up to 12 letters the value is half of letters - 1, the middle of the strip: 5 letters give 2.0,
// so tile 2 stands at height 0. Counts outside 2 to 14 keep the current value.
float AlignmentForLetters(int letters, float current) {
  // 13 and 14 letters stand apart from the half-steps of the others.
  static constexpr float kTable[] = {0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f,
                                     4.0f, 4.5f, 5.0f, 5.5f, 7.0f, 8.5f};
  if (letters < 2 || letters > 14) return current;
  return kTable[letters - 2];
}

Scroll_Manager::Scroll_Manager(engine::Node& column, std::function<void()> sweepSound)
    : sweepSound_(std::move(sweepSound)) {
  engine::Node& strip = column.createChild("Strip");
  strip.setPosition({0, static_cast<float>(outSidePosition)});
  scrollPanel = &strip;
  auto& center = NotificationCenter::DefaultCenter();
  SetHandler(NotificationsName::ClearCenterTiles, [this] { ClearCenterTiles(); });
  SetHandler(NotificationsName::DisableEventTriggers, [this] { DisableEventTriggers(); });
  SetHandler(NotificationsName::EnableEventTriggers, [this] { EnableEventTriggers(); });
  for (std::string_view name :
       {NotificationsName::ClearCenterTiles, NotificationsName::DisableEventTriggers,
        NotificationsName::EnableEventTriggers})
    subscriptions_.push_back(center.Subscribe(*this, name));
}

Scroll_Manager::~Scroll_Manager() = default;

void Scroll_Manager::setNearestLetterIndex(int index) {
  _nearestLetterIndex = index;
  if (index >= 0) SetCenterIndexTile();
}

// Placing each tile first leaves the children in reverse letter order, which InitialColumn turns
// round. The returned reference points into the tiles vector, so use it before the next AddTile or
// InitialColumn.
VP_Tile& Scroll_Manager::AddTile(const std::string& letter, bool hasLetter) {
  engine::Node& strip = *scrollPanel.get();
  engine::Node& node = strip.createChild("Tile");
  node.setAsFirstSibling();
  VP_Tile tile;
  tile.node = &node;
  tile.letterText = letter;
  tile.hasLetter = hasLetter;
  tiles.push_back(tile);
  return tiles.back();
}

// Tile p stands (p - alignmentMultiplyer) distances from the strip's origin, so the strip moves by
// the negative of that. With 5 letters and a distance of 100, p = 4 gives -200 and p = 0 gives
// 200.
float Scroll_Manager::SnappedOffset(int p) const {
  return (static_cast<float>(p) - alignmentMultiplyer) * -static_cast<float>(letterDistance);
}

float Scroll_Manager::offset() const {
  const engine::Node* strip = scrollPanel.get();
  return strip ? strip->position().y : 0;
}

void Scroll_Manager::setOffset(float y) {
  if (engine::Node* strip = scrollPanel.get()) strip->setPosition({0, y});
  fadeTiles();
}

void Scroll_Manager::InitialColumn() {
  engine::Node* strip = scrollPanel.get();
  if (!strip) return;
  // The board made each tile the strip's first child in letter order: the
  // reversed child order is the letter order.
  std::vector<VP_Tile> ordered;
  for (engine::Node* child : strip->children()) {
    for (const VP_Tile& t : tiles)
      if (t.node.get() == child) ordered.push_back(t);
  }
  std::reverse(ordered.begin(), ordered.end());
  tiles = std::move(ordered);
  const float pitch = tileSize + tileSpacing;
  letterDistance = tiles.size() >= 2 ? static_cast<int>(pitch) : 0;
  alignmentMultiplyer = AlignmentForLetters(activeLettersCount, alignmentMultiplyer);
  // The tiles stand on the same centre offset the snap uses, so the snapped
  // tile is the one on the line whatever the offset table says.
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    tiles[i].positionIndex = static_cast<int>(i);
    if (engine::Node* n = tiles[i].node.get())
      n->setPosition({0, (static_cast<float>(i) - alignmentMultiplyer) * pitch});
  }
  distance.assign(tiles.size(), 0);
  const int start = firstTimeTileIndex >= 0
                        ? firstTimeTileIndex
                        : Randomizer::GetRandomInt(0, std::max(activeLettersCount, 1));
  setNearestLetterIndex(std::min(start, std::max(static_cast<int>(tiles.size()) - 1, 0)));
  tileIsMoving = true;
  isInSnapPoint = false;
  moveTo(SnappedOffset(_nearestLetterIndex), firstTimeScrollSpeed, nullptr);
  // The countdown lasts as long as the slide, and StartDrag refuses the finger until ReadyToScroll
  // ends it.
  readyIn_ = firstTimeScrollSpeed;
}

void Scroll_Manager::ReadyToScroll() {
  readyIn_ = -1;
  if (sweepSound_) sweepSound_();
  tileIsMoving = false;
  isInSnapPoint = false;
  columnInitilized = true;
}

// Stops a running slide so that it cannot pull against the finger; its arrival callback is not
// called.
void Scroll_Manager::StartDrag() {
  if (!acceptsDrags_ || !columnInitilized) return;
  dragging = true;
  moving_ = false;
  tileIsMoving = false;
  NotificationCenter::DefaultCenter().PostNotification(this, NotificationsName::ClearCenterTiles);
}

void Scroll_Manager::Drag(float dy) {
  if (!dragging) return;
  // Held between the first and the last tile: the strip never wraps round
  // nor runs past its ends.
  const float lowest = SnappedOffset(std::max(activeLettersCount - 1, 0));
  const float highest = SnappedOffset(0);
  // The bounds are sorted because std::clamp needs the lower one first. With 3 letters and a
  // distance of 249 the strip stays between -249 and 249.
  setOffset(std::clamp(offset() + dy, std::min(lowest, highest), std::max(lowest, highest)));
}

// Posts while the strip is still where it was let go: the check reads the index Update measured
// during the drag, and the snap starts in a later Update.
void Scroll_Manager::EndDrag() {
  if (!dragging) return;
  dragging = false;
  NotificationCenter::DefaultCenter().PostNotification(this,
                                                       NotificationsName::CheckForCorrectAnswer);
}

void Scroll_Manager::MoveToAnswerPosition(int posIndex) {
  setNearestLetterIndex(posIndex);
  tileIsMoving = true;
  isInSnapPoint = false;
  moveTo(SnappedOffset(posIndex), kAnswerMoveSeconds, [this] {
    isInSnapPoint = true;
    tileIsMoving = false;
  });
}

void Scroll_Manager::SetCenterIndexTile() {
  for (VP_Tile& t : tiles) t.setCenterLetterIndex(_nearestLetterIndex);
}

void Scroll_Manager::ClearCenterTiles() { setNearestLetterIndex(_nearestLetterIndex); }
void Scroll_Manager::DisableEventTriggers() {
  acceptsDrags_ = false;
  // A drag held when the column locks ends where it is and snaps.
  dragging = false;
}
void Scroll_Manager::EnableEventTriggers() { acceptsDrags_ = true; }

int Scroll_Manager::GetTileIndexPosByCharacter(const std::string& c) const {
  for (std::size_t i = 0; i < tiles.size(); ++i)
    if (tiles[i].letterText == c) return static_cast<int>(i);
  return -1;
}

// Clearing columnInitilized refuses new drags and selects the drift branch of Update, which waits
// while a slide is running; hence the slide is stopped too.
void Scroll_Manager::SetScrollPosOutside(int position) {
  outSidePosition = position;
  columnInitilized = false;
  moving_ = false;
}

void Scroll_Manager::MoveToSnapPoint(float speed) {
  tileIsMoving = true;
  isInSnapPoint = false;
  moveTo(SnappedOffset(_nearestLetterIndex), speed, [this] {
    isInSnapPoint = true;
    tileIsMoving = false;
  });
}

VP_Tile* Scroll_Manager::CenterTile() {
  if (_nearestLetterIndex < 0 || _nearestLetterIndex >= static_cast<int>(tiles.size()))
    return nullptr;
  return &tiles[static_cast<std::size_t>(_nearestLetterIndex)];
}

// Replaces a slide under way and drops its callback. With zero or negative seconds the strip
// arrives in the next Update.
void Scroll_Manager::moveTo(float target, float seconds, std::function<void()> arrived) {
  moving_ = true;
  moveFrom_ = offset();
  moveTo_ = target;
  moveSeconds_ = std::max(seconds, 0.0f);
  moveElapsed_ = 0;
  arrived_ = std::move(arrived);
}

void Scroll_Manager::measureNearest() {
  engine::Node* strip = scrollPanel.get();
  if (!strip) return;
  const int count = std::min(activeLettersCount, static_cast<int>(tiles.size()));
  if (count <= 0) return;
  distance.resize(tiles.size());
  // Column space: the centre line is at snapPoint, a tile at strip + its own height.
  nearestDistance = 1e30f;
  for (int i = 0; i < count; ++i) {
    const engine::Node* n = tiles[static_cast<std::size_t>(i)].node.get();
    const float y = strip->position().y + (n ? n->position().y : 0);
    distance[static_cast<std::size_t>(i)] = std::fabs(snapPoint - y);
    nearestDistance = std::min(nearestDistance, distance[static_cast<std::size_t>(i)]);
  }
  // A tie goes to the higher index: if tiles 1 and 2 are both 50 away, both pass the test and 2 is
  // set last.
  for (int i = 0; i < count; ++i)
    if (distance[static_cast<std::size_t>(i)] < nearestDistance + distanceCompareAmount)
      setNearestLetterIndex(i);
}

// A tile is opaque up to windowHalfHeight from the line and gone kFadeLength beyond it. With a
// half height of 261, a distance of 291 gives alpha 0.5 and 321 gives 0.
void Scroll_Manager::fadeTiles() {
  engine::Node* strip = scrollPanel.get();
  if (!strip) return;
  for (VP_Tile& t : tiles) {
    engine::Node* n = t.node.get();
    if (!n) continue;
    const float d = std::fabs(strip->position().y + n->position().y - snapPoint);
    const float a = std::clamp(1 - (d - windowHalfHeight) / kFadeLength, 0.0f, 1.0f);
    n->setAlpha(a);
  }
}

void Scroll_Manager::Update(float frameTime) {
  if (moving_) {
    moveElapsed_ += std::max(frameTime, 0.0f);
    const float t = moveSeconds_ <= 0 ? 1 : std::min(moveElapsed_ / moveSeconds_, 1.0f);
    setOffset(moveFrom_ + (moveTo_ - moveFrom_) * easeOut(t));
    if (t >= 1) {
      moving_ = false;
      // The callback is moved to a local first, so it may itself call moveTo and install a new
      // one.
      if (auto arrived = std::move(arrived_)) arrived();
    }
  }
  if (readyIn_ >= 0) {
    readyIn_ -= std::max(frameTime, 0.0f);
    if (readyIn_ <= 1e-6f) ReadyToScroll();
    return;
  }
  if (!columnInitilized) {
    if (!moving_) {
      // Each frame covers a share of the remaining way equal to its time: 0.016 s of a 2000 gap is
      // 32 units. The cap of 1 keeps a long frame from overshooting.
      const float k = std::clamp(frameTime, 0.0f, 1.0f);
      setOffset(offset() + (static_cast<float>(outSidePosition) - offset()) * k);
    }
    return;
  }
  if (dragging) {
    isInSnapPoint = false;
    measureNearest();
    return;
  }
  if (!isInSnapPoint && !tileIsMoving) MoveToSnapPoint(scrollSpeed);
}

}  // namespace kalvor
