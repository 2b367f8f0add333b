#pragma once

// VocabDoorBoard: the door of a map. Four windows of four word tiles stand on
// the palace door; the player swaps words (drag one onto another, or tap one
// then the other) until each window holds one category's four words. A solved
// window shows its category, shakes, swings and drops away; when all four are
// solved the doors slide apart, one star is credited, the map books the door,
// the player moves up a stair and the victory popup pays the coins and leads
// back to the stairs. Two paid hints help (Hints_Vocab).

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/loop/routine.h"
#include "game/board/loaded_point.h"
#include "game/content/vocab_door.h"
#include "game/core/mini_game_board.h"
#include "game/minigames/vocabdoor/drag_and_drop_manager_vocab.h"
#include "game/minigames/vocabdoor/hints_vocab.h"
#include "game/minigames/vocabdoor/vocab_controller.h"
#include "game/minigames/vocabdoor/vocab_door_state.h"
#include "game/minigames/vocabdoor/vocab_loader.h"
#include "game/shell/animated_lights.h"
#include "game/shell/letter_tile.h"

namespace kalvor {

class SoundManager;

class VocabDoorBoard : public MiniGameBoard, public VocabDoorView {
 public:
  static constexpr double kSlideInDelay = 0.5;
  static constexpr double kSlideInSeconds = 0.35;
  static constexpr double kVictoryPopupDelay = 1.5;
  static constexpr double kVizierStartSeconds = 20;
  static constexpr engine::Color kHintGreen{0, 1, 0, 1};
  static constexpr engine::Color kTapGrey{0.5f, 0.5f, 0.5f, 1};

  struct Setup {
    // The authored door sets (shared by every board the game builds).
    std::shared_ptr<const std::vector<VocabDoor>> sets;
    // Scene setting: deal from three random sets instead of the point's set.
    bool randomVocabulary = false;
    // Too few coins for a hint: the coin offer.
    std::function<void()> showCoinRefill;
  };

  VocabDoorBoard(ShellContext context, engine::Node& layerRoot, LoadedPoint point, Setup setup);
  ~VocabDoorBoard() override;

  // The registered builder of the VocabDoor puzzle type.
  static BoardBuilder Builder(Setup setup);

  // Whether the words have slid into place and can be moved.
  bool ready() const { return ready_; }
  bool dealt() const { return dealt_; }
  bool hasWon() const { return controller.won(); }
  // The win: the star, the map's booking and the climb to the next stair, at
  // once; the victory popup after the doors have opened.
  void WonState();
  // The look of a word tile in each of its states.
  static const LetterTileStyle& TileLook();

  VocabLoader loader;
  VocabController controller;
  DragAndDropManager_Vocab dragAndDrop;
  Hints_Vocab hints;
  LoadedPoint details;

  // Nodes scripts and tests use.
  engine::Node& root() const { return *root_.get(); }
  engine::Node* tileNode(int tile) const;
  engine::Node* windowNode(int window) const;
  engine::Node* headerText(int window) const;
  engine::Node* dropArea() const { return dropArea_.get(); }

  // VocabDoorView
  void TileSelected(int tile, bool byTap) override;
  void TileDeselected(int tile) override;
  void TileReturned(int tile) override;
  void TileDropped(int selected, const VocabJump& jump) override;
  void TileLanded(int tile) override;
  void DropLockEnded(int selected) override;
  void WindowSolved(int window, int category) override;
  void Won() override;
  void WordShown(int tile) override;
  void WindowBlinked(int window) override;
  void WindowNamed(int window, const std::string& category) override;
  void WindowStateChanged(int window) override;

 private:
  struct Window {
    engine::NodeRef root, glass, hintBack, header, headerText;
    std::vector<AnimatedLights*> lights;
  };

  void buildScene();
  void buildWindow(int w);
  void buildTiles();
  void wireTile(int tile);
  bool deal();
  void showNoLevel();
  engine::Routine SlideIn();
  engine::Routine SolvedWindow(int window);
  engine::Routine BlinkLights(int window);
  engine::Routine WinSequence();
  engine::Routine VizierPath();
  engine::Routine IdleLights();
  void markForHover(engine::Node& node);
  void settle(int tile);
  void putInSlot(int tile);
  void reportStart();
  SoundManager& sound() const;

  engine::NodeRef root_, dropArea_, doors_, doorLeft_, doorRight_, machine_, windowsHolder_,
      relativeButton_, clueButton_, vizier_, dragLayer_;
  std::array<Window, VocabLoader::kWindows> windows_;
  std::array<engine::NodeRef, VocabLoader::kWords> tiles_;
  CustomLight lightSet_;
  std::function<void()> showCoinRefill_;
  bool dealt_ = false;
  bool ready_ = false;
};

}  // namespace kalvor
