/*
 * Builds the contents of the five chest kinds from fixed amounts and weighted draws.
 * GetChestContentByID picks the recipe; each recipe chains calls on a ChestBuilder, which looks
 * items up by name in the player's inventory, and ends with take. Draws go through ChanceHandler
 * while the chain runs, so the list is settled when the recipe returns.
 */
#include "game/rewards/chests_content_handler.h"

#include <string>
#include <string_view>

#include "game/core/handy_logger.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"
#include "game/rewards/chance_handler.h"

namespace kalvor {

namespace {

namespace names = TagsAndPrefs;

struct Item {
  std::string_view name;
  int qty;
};

// Collects chest members in call order. Each step returns the builder itself so that a recipe
// reads as one chain, with take as its last call.
class ChestBuilder {
 public:
  explicit ChestBuilder(int chestId) : chestId_(chestId) {}

  ChestBuilder& add(Item item) {
    const auto* entry = AssetFinder::FindPlayerItemByName(item.name);
    // An unknown name costs the chest that one member only; if no name is found, the recipe
    // returns an empty list.
    if (entry == nullptr) {
      HandyLogger::Reference().Log("Chest " + std::to_string(chestId_) + ": no inventory item \"" +
                                   std::string(item.name) + "\"; left out");
      return *this;
    }
    CompositeData::Composite member;
    // Every member carries the chest's id; the collection popup picks the chest art from the first
    // one.
    member.cmp_asset_id = chestId_;
    member.asset_id = entry->PlayerAsset.id;
    member.qty = item.qty;
    root_.response.push_back(member);
    return *this;
  }

  // One weighted draw between two items.
  ChestBuilder& draw(Item first, double firstRatio, Item second, double secondRatio) {
    // The choices refer to this call's parameters, which works because Execute runs the chosen one
    // before the call returns.
    ChanceHandler({{[&] { add(first); }, firstRatio}, {[&] { add(second); }, secondRatio}})
        .Execute();
    return *this;
  }

  // One weighted draw between nothing and an item.
  ChestBuilder& drawOrNothing(double nothingRatio, Item item, double itemRatio) {
    // The empty function stands for winning nothing, so its weight still takes its share of the
    // draw.
    ChanceHandler({{[] {}, nothingRatio}, {[&] { add(item); }, itemRatio}}).Execute();
    return *this;
  }

  // Moves the list out, so the builder is not to be used afterwards.
  CompositeData::Root take() { return std::move(root_); }

 private:
  int chestId_;
  CompositeData::Root root_;
};

}  // namespace

CompositeData::Root ChestsContentHandler::GetChestContentByID(int Id) {
  switch (Id) {
    case AssetIds::WoodenChest:
      return GetWoodenChestContent();
    case AssetIds::SilverChest:
      return GetSilverChestContent();
    case AssetIds::GoldenChest:
      return GetGoldenChestContent();
    case AssetIds::RoyalChest:
      return GetRoyalChestContent();
    case AssetIds::LegendaryChest:
      return GetLegendaryChestContent();
    default:
      return CompositeData::Root{};
  }
}

CompositeData::Root ChestsContentHandler::GetWoodenChestContent() {
  // For the pin draw, a unit value of 0.5 gives 50 - 70 = -20 and nothing is added; 0.9 gives 90 -
  // 70 = 20, then 20 - 30 = -10, and one pin is added.
  return ChestBuilder(AssetIds::WoodenChest)
      .add({names::Coin, 300})
      .add({names::NormalDice, 5})
      .drawOrNothing(70, {names::GoldenPin, 1}, 30)
      .take();
}

CompositeData::Root ChestsContentHandler::GetSilverChestContent() {
  // The two draws are independent: two pins together with a golden dice come with a chance of 0.3
  // * 0.3, or 9 in 100.
  return ChestBuilder(AssetIds::SilverChest)
      .add({names::Coin, 500})
      .add({names::NormalDice, 10})
      .add({names::Ticket, 1})
      .draw({names::GoldenPin, 1}, 70, {names::GoldenPin, 2}, 30)
      .drawOrNothing(70, {names::GoldenDice, 1}, 30)
      .take();
}

CompositeData::Root ChestsContentHandler::GetGoldenChestContent() {
  // Fewer coins than the wooden chest: its worth is in the pins and dice.
  return ChestBuilder(AssetIds::GoldenChest)
      .add({names::Coin, 100})
      .add({names::NormalDice, 25})
      .draw({names::GoldenPin, 1}, 70, {names::GoldenPin, 3}, 30)
      .draw({names::GoldenDice, 1}, 80, {names::GoldenDice, 2}, 20)
      .take();
}

CompositeData::Root ChestsContentHandler::GetRoyalChestContent() {
  return ChestBuilder(AssetIds::RoyalChest)
      .add({names::Coin, 2000})
      .add({names::NormalDice, 30})
      .draw({names::GoldenPin, 7}, 70, {names::GoldenPin, 10}, 30)
      .draw({names::Ticket, 5}, 70, {names::Ticket, 8}, 30)
      .draw({names::GoldenDice, 4}, 80, {names::GoldenDice, 6}, 20)
      .take();
}

CompositeData::Root ChestsContentHandler::GetLegendaryChestContent() {
  // No draw here: the contents are the same at each call.
  return ChestBuilder(AssetIds::LegendaryChest)
      .add({names::Coin, 5000})
      .add({names::NormalDice, 100})
      .add({names::GoldenDice, 10})
      .add({names::Ticket, 15})
      .add({names::GoldenPin, 15})
      .take();
}

}  // namespace kalvor
