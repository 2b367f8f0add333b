#pragma once

// The player's advance: the stairs record, the VocabPass hint records and the
// Wakpad records. The two puzzle records are keyed by the map and point of the
// point whose puzzle was loaded last (the level manager's loaded point).

#include <vector>

#include "game/board/loaded_point.h"
#include "game/records/play_step.h"
#include "game/records/progress_records.h"

namespace kalvor {

class ProgressData : public PlayStep::Participant {
 public:
  // `loadedPoint` is the level manager's; it may be null until it exists.
  explicit ProgressData(const LoadedPoint* loadedPoint = nullptr);

  void SetLoadedPoint(const LoadedPoint* loadedPoint) { loadedPoint_ = loadedPoint; }

  // Stairs record.
  void LoadStairsProgressData();
  void SetTowerAndStairIndex();
  void SetTowerAndStairIndex(int towerIndex, int stairIndex, int stairNumber);
  // Not saved here; stored with the next save of the record (the map record's
  // saves carry it).
  void SetStairTotalStar(int stairNumber, int totalStar);
  void AddClaimedStarToStairsProgressData(int starAmount);
  // In the open play step when there is one. False when the store refused it.
  bool SaveStairsProgress();

  // VocabPass records; each reads the store afresh.
  bool VpPointIsInProgress();
  // The level of the loaded point's entry; -1 (and a log line) when it has none.
  int GetVocabPassInProgressID();
  std::vector<int> GetVocabPassSolvedIDs();
  // The loaded point's entry, held in VpUsedHintsDatas (valid until the next load).
  VP_UsedHintsData& LoadVpUsedHintsData();
  void SaveVPUsedHintData(const VP_UsedHintsData& usedHintsData);

  // Wakpad records. The returned entry is held in WakpadProgressDatas (valid until the next load).
  WakpadProgressData& LoadWakpadProgressData();
  void SaveWakpadProgressData(const WakpadProgressData& progressData);

  // Booked wins ("WonPointsData"); each reads the store afresh.
  int WonStars(int mapId, int pointId);
  // Books the win in the open step (the most stars stay).
  void BookWonPoint(int mapId, int pointId, int stars);
  // The stars a point is known to have been won with: its booked win or its Wakpad record.
  int KnownWonStars(int mapId, int pointId);
  // The stars the stairs record counts as won on that stair's map (map ids are stair numbers).
  int StairClaimedStars(int stairNumber) const;

  PlayerProgress playerProgress;
  VpUsedHintsList VpUsedHintsDatas;
  WakpadProgressList WakpadProgressDatas;

 private:
  void KeepForStep() override { keptProgress_ = playerProgress; }
  void RestoreAfterRefusedStep() override { playerProgress = keptProgress_; }
  PlayerProgress keptProgress_;
  struct PointKey {
    int mapId = 0;
    int pointId = 0;
    int levelId = 0;
  };
  // The loaded point, or zeros and a log line when none is set.
  PointKey loadedPoint(const char* caller) const;
  VpUsedHintsList readVpUsedHints();

  const LoadedPoint* loadedPoint_ = nullptr;
};

}  // namespace kalvor
