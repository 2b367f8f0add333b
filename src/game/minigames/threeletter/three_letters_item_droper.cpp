/*
 * Keeps the prize that is up for the current word and collects the caught ones in a batch. Reset
 * must run before the first drop of a game, because it shuffles the signs that the fixed drops
 * read. DropRandomItem replaces the shown prize, and GiveRewardToPlayer moves it into the batch as
 * an inventory item. Both go by shown_, which Show sets and a catch clears, so one prize cannot be
 * caught twice.
 */
#include "game/minigames/threeletter/three_letters_item_droper.h"

#include <string>

#include "game/core/handy_logger.h"
#include "game/core/randomizer.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"
#include "game/rewards/chance_handler.h"

namespace kalvor {

void ThreeLettersItemDroper::Reset() {
  if (shown_ && view_) view_->HidePrize();
  shown_ = false;
  fixedItemCounter = kFixedDrops;
  static constexpr char kSigns[kFixedDrops] = {'c', 'c', 'c', 'c', 'd'};
  fixedItemsSign.clear();
  // Five unique numbers from 0 to 4 are a permutation, so the one 'd' lands at a random place and
  // none of the signs is lost or doubled.
  for (int i : Randomizer::CreateUniqueRandomInts(0, kFixedDrops, kFixedDrops))
    fixedItemsSign.push_back(kSigns[i]);
  catcheItems = {};
  _activeItem = ActiveItem::COIN;
}

std::string_view ThreeLettersItemDroper::ItemName(ActiveItem kind) {
  switch (kind) {
    case ActiveItem::COIN:
      return TagsAndPrefs::Coin;
    case ActiveItem::NORMAL_DICE:
      return TagsAndPrefs::NormalDice;
    case ActiveItem::GOLDEN_DICE:
      return TagsAndPrefs::GoldenDice;
    case ActiveItem::GOLDEN_PIN:
      return TagsAndPrefs::GoldenPin;
    case ActiveItem::TICKET:
      break;
  }
  return {};
}

void ThreeLettersItemDroper::Show(ActiveItem kind) {
  _activeItem = kind;
  shown_ = true;
  if (view_) view_->ShowPrize(kind);
}

void ThreeLettersItemDroper::DropRandomItem() {
  if (shown_) {
    shown_ = false;
    if (view_) view_->HidePrize();
  }
  // The signs are read from the back: the counter drops from 5 to 4 before the first read, so the
  // first drop takes index 4 and the fifth index 0.
  if (fixedItemCounter > 0) {
    --fixedItemCounter;
    const auto i = static_cast<std::size_t>(fixedItemCounter);
    // Before a Reset the list is empty, and the bounds check yields a normal dice instead of
    // reading past the end.
    const char sign = i < fixedItemsSign.size() ? fixedItemsSign[i] : 'd';
    Show(sign == 'c' ? ActiveItem::COIN : ActiveItem::NORMAL_DICE);
    return;
  }
  ActiveItem drawn = ActiveItem::NORMAL_DICE;
  // The weights add up to 100, so a coin has 20 chances in 100. The lambdas write to the local
  // variable, which is why Show waits until Execute has returned.
  ChanceHandler draw({{[&] { drawn = ActiveItem::COIN; }, kCoinWeight},
                      {[&] { drawn = ActiveItem::GOLDEN_PIN; }, kGoldenPinWeight},
                      {[&] { drawn = ActiveItem::GOLDEN_DICE; }, kGoldenDiceWeight},
                      {[&] { drawn = ActiveItem::NORMAL_DICE; }, kNormalDiceWeight}});
  draw.Execute();
  Show(drawn);
}

void ThreeLettersItemDroper::GiveRewardToPlayer() {
  if (!shown_) {
    HandyLogger::Reference().Log("ThreeLetter: a right pick with no prize shown catches nothing");
    return;
  }
  // Cleared before the lookup, so a prize without an inventory item is used up as well and a
  // second call cannot try it again.
  shown_ = false;
  if (view_) view_->CatchPrize(_activeItem);
  const std::string_view name = ItemName(_activeItem);
  if (name.empty()) return;  // the ticket kind only plays its effect
  auto* item = AssetFinder::FindPlayerItemByName(name);
  if (!item) {
    HandyLogger::Reference().Log(
        "ThreeLetter: no inventory item named " + std::string(name) + "; the catch is not kept",
        "red");
    return;
  }
  AddAsset(item->PlayerAsset, 1);
}

void ThreeLettersItemDroper::AddAsset(const GameAssetData::GameAsset& item, int amount) {
  catcheItems.Add(item, amount);
}

}  // namespace kalvor
