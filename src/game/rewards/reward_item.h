#pragma once

// RewardItem: one item view of the collection popup: the item's picture and
// its amount, which counts up with a tick sound.

#include <string>

#include "game/records/game_asset_data.h"
#include "game/shell/screen.h"

namespace kalvor {

class RewardItem : public Screen {
 public:
  static constexpr engine::Vec2 kImageSize{190, 190};
  static constexpr double kRevealSeconds = 0.5;
  static constexpr double kCountSeconds = 1.0;
  static constexpr double kTickDelay = 0.3;
  static constexpr double kTickGap = 0.06;
  // Thousands of coins would tick for minutes: the ticks stop at this many.
  static constexpr int kMaxTicks = 15;

  RewardItem(ShellContext context, engine::Node& parent, std::string name);

  void RevealItem(const GameAssetData::GameAsset& item, int amount);
  void SetText(int previousAmount, int finalAmount);
  void IncreaseItemAmountText(int amount);
  int GetItemAmount() const { return _amount; }

  // The sprite of an item name; empty for names without their own.
  static std::string SpriteOf(std::string_view itemName);
  static constexpr std::string_view kTemplateSprite = "RewardItem";

  std::string itemName;
  engine::Node& node() const { return *root_.get(); }
  // The amount the text shows now.
  std::string amountText() const;

 private:
  engine::Routine Ticks(int units);

  engine::NodeRef root_, image_, amount_;
  int _amount = 0;
  engine::Tween count_;
  engine::RoutineHandle ticks_;
};

}  // namespace kalvor
