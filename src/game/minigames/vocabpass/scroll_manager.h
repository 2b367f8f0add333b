#pragma once

// Scroll_Manager: one letter column of the VocabPass machine. The player drags
// the strip up and down; on release it snaps so that the tile found during the
// drag sits on the centre line, and that tile's letter is the column's letter.
// No inertia and no wrap-around: the strip stops at its first and last tile,
// and exactly one tile is on the line at any time.

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/node.h"
#include "game/core/notification_center.h"
#include "game/shell/letter_tile.h"

namespace kalvor {

// One tile of a column. Its look follows the tile on the centre line.
struct VP_Tile {
  engine::NodeRef node;         // the tile (tileImage's content)
  engine::NodeRef letterImage;  // the letter, drawn from the font
  std::string letterText;       // one letter, UTF-8; "?" never changes look
  bool hasLetter = false;       // the letter table has an entry for it
  int positionIndex = 0;

  int centerLetterIndex() const { return _centerLetterIndex; }
  void setCenterLetterIndex(int index);

 private:
  int _centerLetterIndex = -1;
};

class Scroll_Manager : public NotificationObserver {
 public:
  // The plain and highlighted looks of a tile.
  static constexpr engine::Color kPlainTile{0.5f, 0.5f, 0.5f, 1};
  static constexpr engine::Color kHighlightTile{1, 1, 1, 1};
  static constexpr engine::Color kLetterBlack{0, 0, 0, 1};
  static constexpr LetterTileStyle kTileLook = [] {
    LetterTileStyle look;
    look.plain = kPlainTile;
    look.highlight = kHighlightTile;
    look.letter = kLetterBlack;
    return look;
  }();

  // `column` is the column's node (it takes the drags); the strip is made
  // under it. `sweepSound` plays the vertical-sweep sound.
  Scroll_Manager(engine::Node& column, std::function<void()> sweepSound);
  ~Scroll_Manager() override;
  Scroll_Manager(const Scroll_Manager&) = delete;
  Scroll_Manager& operator=(const Scroll_Manager&) = delete;

  engine::NodeRef scrollPanel;  // the moving strip
  float snapPoint = 0;          // the centre line, column-local height
  float tileSize = 100;         // set by the board's layout step
  float tileSpacing = 8;
  std::vector<VP_Tile> tiles;
  int activeLettersCount = 0;
  bool isInSnapPoint = false;
  bool tileIsMoving = false;
  bool dragging = false;
  bool columnInitilized = false;
  float distanceCompareAmount = 0.01f;
  float nearestDistance = 0;
  std::vector<float> distance;
  float firstTimeScrollSpeed = 0.25f;
  float scrollSpeed = 0.2f;
  int letterDistance = 0;
  float alignmentMultiplyer = 0;
  int outSidePosition = 2000;
  int firstTimeTileIndex = -1;
  // Half the height of the machine's window: tiles farther from the line fade out.
  float windowHalfHeight = 300;

  int nearestLetterIndex() const { return _nearestLetterIndex; }
  void setNearestLetterIndex(int index);

  // Adds a tile for the letter as the strip's first child (the board adds
  // them in letter order).
  VP_Tile& AddTile(const std::string& letter, bool hasLetter);

  void InitialColumn();
  void ReadyToScroll();
  void StartDrag();
  // A drag step of `dy` canvas units (up is positive).
  void Drag(float dy);
  void EndDrag();
  void MoveToAnswerPosition(int posIndex);
  void SetCenterIndexTile();
  void ClearCenterTiles();
  void DisableEventTriggers();
  void EnableEventTriggers();
  bool acceptsDrags() const { return acceptsDrags_; }
  int GetTileIndexPosByCharacter(const std::string& c) const;
  void SetScrollPosOutside(int position);
  void MoveToSnapPoint(float speed);

  // The strip's offset that puts position p on the centre line.
  float SnappedOffset(int p) const;
  float offset() const;
  // The tile on the centre line, or null (no tiles).
  VP_Tile* CenterTile();
  // One frame.
  void Update(float frameTime);

 private:
  void setOffset(float y);
  void measureNearest();
  void moveTo(float target, float seconds, std::function<void()> arrived);
  void fadeTiles();

  std::function<void()> sweepSound_;
  int _nearestLetterIndex = 0;
  bool acceptsDrags_ = true;
  bool moving_ = false;
  float moveFrom_ = 0, moveTo_ = 0, moveSeconds_ = 0, moveElapsed_ = 0;
  std::function<void()> arrived_;
  float readyIn_ = -1;  // seconds until ReadyToScroll, when starting
  // Last: off the bus before anything above goes.
  std::vector<NotificationCenter::Subscription> subscriptions_;
};

// The centre offset in tiles for a column of `letters` letters (the scene
// value `current` when the table has no entry).
float AlignmentForLetters(int letters, float current);

}  // namespace kalvor
