#pragma once

// VP_Hint_ScrollManager: the row of question boxes over the VocabPass
// machine. It shows one box at a time; with clues each box holds the clue of
// one answer, without clues only the hidden tiles of one word. The order of
// `boxes` is the order of navigation.

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/node.h"
#include "game/content/vocab_db.h"
#include "game/core/notification_center.h"

namespace kalvor {

// One hidden letter of a box.
struct VP_HintTIle {
  engine::NodeRef backGroundImage;
  engine::NodeRef letterImage;
  bool revealed = false;
};

struct VP_HintBox {
  engine::NodeRef node;
  std::string questionText;
  std::string reservedAnswer;
  engine::NodeRef hintsGrid;
  std::vector<VP_HintTIle> hintTiles;  // element i shows letter i of the word
  bool InProgress = false;
  bool solved = false;
};

class VP_Hint_ScrollManager : public NotificationObserver {
 public:
  static constexpr float DistanceCompareAmount = 0.01f;
  static constexpr float ScrollSpeed = 10.0f;
  static constexpr float kBoxPitch = 1100;  // neighbours stand off screen
  static constexpr double kRowReadySeconds = 2.0;

  // `rowParent` holds the row; `sweepSound` plays the horizontal sweep.
  VP_Hint_ScrollManager(engine::Node& rowParent, std::function<void()> sweepSound);
  ~VP_Hint_ScrollManager() override;
  VP_Hint_ScrollManager(const VP_Hint_ScrollManager&) = delete;
  VP_Hint_ScrollManager& operator=(const VP_Hint_ScrollManager&) = delete;

  engine::NodeRef scrollPanel;
  float snapPoint = 0;  // the row's centre mark, parent-local x
  std::vector<VP_HintBox> boxes;
  int hintBoxCount = 0;
  int activeBoxIndex = 0;
  int _boxDistance = 0;
  float _distance = 0;
  float _nearestDistance = 0;
  bool _rowInitialized = false;
  bool _dragging = false;
  bool isInSnapPoint = false;

  void CreateQuestionBoxes(bool withDescription, const std::vector<std::string>& questions,
                           const std::vector<std::string>& answers, int answerNeedToPassLevel,
                           const std::vector<VocabDB::Vocabulary>& totalPossibleVocabs);
  // Takes the count and the spacing; the caller runs RowReady 2 s later.
  void InitialRow();
  void RowReady();
  void StartDrag();
  void Drag(float dx);
  void EndDrag();
  void MoveToNextBoxPosition(bool withDescription);
  void MoveToPreviousBoxPosition(bool withDescription);
  void MoveToBoxPosition(int destinationIndex);
  int FindNearestUnsolvedBox() const;
  void SetBoxAsSolved(int index);
  void SetBoxAsInProgress(int index);
  void SetBoxAsInprogress();
  VP_HintBox* GetBoxByIndex(int index);
  VP_HintBox* GetActiveHintBox();
  int GetActiveHintBoxIndex() const { return activeBoxIndex; }
  int GetHintBoxIndex(const VP_HintBox* box) const;
  VP_HintBox* GetSolvedHintBox(const std::string& playerAnswer);
  int FindBoxSortIndex(int index) const;
  void ChangeBoxSortOrderToLastSolved(int solvedBoxIndex, int lastActiveBoxIndex);

  float offset() const;
  void Update(float frameTime);

 private:
  void placeRow(float x);
  void layoutBoxes();
  bool navigate(int target, bool withDescription, bool check);

  std::function<void()> sweepSound_;
  NotificationCenter::Subscription subscription_;
};

}  // namespace kalvor
