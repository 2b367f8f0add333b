#pragma once

// ThreeLettersItemDroper: the prize the machine shows for each word and the
// prizes caught by right picks. The first five drops of a game are four coins
// and one normal dice in a random order; every later drop is a weighted draw.
// Nothing here touches a balance: the catches go to the collection popup.

#include <string_view>
#include <vector>

#include "game/records/game_asset_data.h"
#include "game/rewards/reward_batch.h"

namespace kalvor {

enum class ActiveItem : int {
  COIN = 0,
  NORMAL_DICE = 1,
  GOLDEN_DICE = 2,
  TICKET = 3,
  GOLDEN_PIN = 4
};

class ThreeLettersItemDroper {
 public:
  static constexpr int kFixedDrops = 5;
  // Weights of the drops after the fixed ones, in the order drawn.
  static constexpr double kCoinWeight = 20;
  static constexpr double kGoldenPinWeight = 15;
  static constexpr double kGoldenDiceWeight = 5;
  static constexpr double kNormalDiceWeight = 60;

  // What the board shows of the prizes (the default shows nothing).
  class View {
   public:
    virtual ~View() = default;
    // A new prize: burst, grow in, bob without end.
    virtual void ShowPrize(ActiveItem /*kind*/) {}
    // The shown prize goes at once (a new drop replaces it).
    virtual void HidePrize() {}
    // A right pick caught it: correct-answer sound, sparkle, the kind's effect.
    virtual void CatchPrize(ActiveItem /*kind*/) {}
  };

  explicit ThreeLettersItemDroper(View* view = nullptr) : view_(view) {}
  void setView(View* view) { view_ = view; }

  // A new game: five fixed drops in a fresh random order, nothing caught, no prize shown.
  void Reset();
  void DropRandomItem();
  // Catches the shown prize; nothing when no prize is shown (a pick made
  // before the first drop, or a second catch of the same prize).
  void GiveRewardToPlayer();
  void AddAsset(const GameAssetData::GameAsset& item, int amount);
  const RewardBatch& GetCatchItems() const { return catcheItems; }

  bool prizeShown() const { return shown_; }
  // The inventory item a kind adds ("Coin", ...); empty for the ticket, which adds nothing.
  static std::string_view ItemName(ActiveItem kind);

  int fixedItemCounter = kFixedDrops;
  std::vector<char> fixedItemsSign;
  ActiveItem _activeItem = ActiveItem::COIN;
  RewardBatch catcheItems;

 private:
  void Show(ActiveItem kind);

  View* view_ = nullptr;
  bool shown_ = false;
};

}  // namespace kalvor
