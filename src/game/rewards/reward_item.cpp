/*
 * Builds one reward view, a root with a picture and an amount label, and animates it. RevealItem
 * grows the picture in, SetText counts the label from one number to another with tick sounds, and
 * IncreaseItemAmountText adds to the amount already held. _amount takes the final total at once
 * while the label catches up, so an increase arriving in the middle of a count starts from the
 * right number.
 */
#include "game/rewards/reward_item.h"

#include <algorithm>
#include <cmath>

#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/shell/sound_manager.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {

constexpr engine::Vec2 kAmountPosition{0, -125};
constexpr float kAmountFontSize = 56;

}  // namespace

RewardItem::RewardItem(ShellContext context, engine::Node& parent, std::string name)
    : Screen(context) {
  engine::Node& root = addRoot(parent, std::move(name));
  root_ = &root;
  image_ = &ui::picture(root, "Image", std::string(kTemplateSprite), kImageSize);
  amount_ = &ui::label(root, "Amount", "", kAmountPosition, {kAmountFontSize, ui::kIvory, 0, true});
}

std::string RewardItem::SpriteOf(std::string_view name) {
  using namespace TagsAndPrefs;
  if (name == Coin) return "Coin";
  if (name == NormalDice) return "Dice_6";
  if (name == GoldenDice) return "GoldenDice";
  if (name == GoldenPin) return "GoldenPin";
  if (name == Ticket) return "Ticket";
  if (name == WoodenChest) return "WoodenChest";
  if (name == SilverChest) return "SilverChest";
  if (name == GoldenChest) return "GoldenChest";
  if (name == RoyalChest) return "RoyalChest";
  if (name == LegendaryChest) return "LegendaryChest";
  if (name == Hat) return "Hat";
  if (name == MagicMachineLvl2) return "MagicMachine_2";
  if (name == MagicMachineLvl3) return "MagicMachine_3";
  if (name == MagicMachineLvl4) return "MagicMachine_4";
  return {};
}

std::string RewardItem::amountText() const {
  const engine::TextContent* t = amount_->text();
  return t ? t->text : std::string();
}

void RewardItem::RevealItem(const GameAssetData::GameAsset& item, int amount) {
  itemName = item.name.value_or("");
  const std::string sprite = SpriteOf(itemName);
  engine::Node& image = *image_.get();
  // A name without its own sprite keeps the picture it has, at first the template.
  if (!sprite.empty()) image.setSprite(sprite, kImageSize);
  image.setColor(engine::Color::white());
  image.setScale(0);
  own(tweens().scale(image, 1, kRevealSeconds));
  // An amount of 0 leaves both the label and _amount untouched.
  if (amount != 0) {
    SetText(0, amount);
    _amount = amount;
  }
}

void RewardItem::SetText(int previous, int final) {
  // Ends a count still running, or two tweens would write to the same label.
  count_.kill();
  ui::setLabelText(*amount_.get(), std::to_string(previous));
  count_ =
      own(tweens().value(static_cast<float>(previous), static_cast<float>(final), kCountSeconds,
                         [this](float v) {
                           if (engine::Node* a = amount_.get())
                             ui::setLabelText(*a, std::to_string(static_cast<int>(v)));
                         }))
          .onComplete([this, final] {
            // Writes the exact total at the end, since the running value is cut down to a whole
            // number.
            if (engine::Node* a = amount_.get()) ui::setLabelText(*a, std::to_string(final));
          });
  ticks_.stop();
  // A falling count gives 0 units: no ticks, just the end sound.
  ticks_ = start(Ticks(std::max(0, final - previous)));
}

void RewardItem::IncreaseItemAmountText(int amount) {
  // Must come before the addition: 10 plus 5 counts from 10 to 15, and then _amount becomes 15.
  SetText(_amount, _amount + amount);
  _amount += amount;
}

engine::Routine RewardItem::Ticks(int units) {
  SoundManager& sound = *refs().soundManager;
  co_await engine::Wait{kTickDelay};
  // For 40 units this plays 15 ticks, 15 x 0.06 = 0.9 seconds after the first delay.
  for (int i = 0; i < std::min(units, kMaxTicks); ++i) {
    sound.PlayAddScoreLoop();
    co_await engine::Wait{kTickGap};
  }
  sound.PlayAddScoreEndLoop();
}

}  // namespace kalvor
