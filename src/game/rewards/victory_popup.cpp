/*
 * Runs a victory from its stars to its rewards. ShowResult settles the rewards and starts a chain
 * of routines: StarSequence lights the stars, MoveStarsToIndicator sends them to the HUD, and
 * CoinsAndChests pays the coins, then either leaves for the map or stairs or hands the remaining
 * batch to the collection popup. coinsCredited_ decides whether coins are credited here or just
 * counted up, and coinsPaid_ lets that happen once per result. Closing pays outstanding coins
 * first, resets the nodes and hides the root after a delay.
 */
#include "game/rewards/victory_popup.h"

#include <algorithm>

#include "game/core/handy_logger.h"
#include "game/core/level_manager.h"
#include "game/core/randomizer.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/progress_data.h"
#include "game/shell/sound_manager.h"
#include "game/shell/ui_animations.h"
#include "game/shell/ui_hud.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {

using engine::Vec2;

// Layout (local to the popup's centre, canvas units, y up).
constexpr Vec2 kPopupPosition{540, 960};
constexpr Vec2 kFrameSize{900, 1000};  // the title plate stands on its top edge
constexpr Vec2 kTitlePlateSize{620, 130};
constexpr Vec2 kTitlePlatePosition{0, 470};
constexpr Vec2 kTitleTextOffset{0, 7};
constexpr float kTitleFontSize = 66;
constexpr Vec2 kBoxPosition{0, 170};
constexpr float kBigStar = 300;
constexpr float kThreeStar = 200;
constexpr float kFiveStar = 150;
constexpr Vec2 kRewardRowPosition{0, -130};
constexpr float kRewardItemSize = 110;
constexpr float kRewardPitch = 260;
constexpr float kAmountFontSize = 56;
constexpr float kJumpHeight = 100;
constexpr double kFlightSeconds = 1.0;
constexpr double kShrinkSeconds = 1.25;
constexpr double kSpinSeconds = 1.5;

const GameAssetData::GameAsset* assetNamed(std::string_view name) {
  if (const auto* asset = AssetFinder::FindAssetByName(name)) return asset;
  if (const auto* item = AssetFinder::FindPlayerItemByName(name)) return &item->PlayerAsset;
  return nullptr;
}

// The quantity held, or 0 when the player's items have no such name.
int balanceOf(std::string_view name) {
  const auto* item = AssetFinder::FindPlayerItemByName(name);
  return item ? item->Quantity : 0;
}

}  // namespace

// The boxes for one, three and five stars are all built here and left hidden; ShowResult activates
// the one it needs, and the nodes are reused from one result to the next.
VictoryPopup::VictoryPopup(ShellContext context, engine::Node& popupLayerRoot, BackKeys& backKeys)
    : Screen(context), backKeys_(backKeys) {
  engine::Node& r = addRoot(popupLayerRoot, "VictoryPopup");
  r.setPosition(kPopupPosition);
  root_ = &r;
  ui::picture(r, "VictoryFrame", "PopupFrame", kFrameSize);
  engine::Node& plate =
      ui::picture(r, "VictoryTitlePlate", "PopupTitlePlate", kTitlePlateSize, kTitlePlatePosition);
  title_ = &ui::label(plate, "VictoryTitle", titleTexts[0], kTitleTextOffset,
                      {kTitleFontSize, ui::kWhite, 0, true, engine::TextAlign::Center});
  one_ = buildBox("OneStarBox", 1);
  three_ = buildBox("ThreeStarBox", 3);
  five_ = buildBox("FiveStarBox", 5);
  engine::Node& row = r.createChild("VictoryRewards");
  row.setPosition(kRewardRowPosition);
  rewardRow_ = &row;
  r.setActive(false);
}

VictoryPopup::Box VictoryPopup::buildBox(std::string name, int count) {
  Box box;
  engine::Node& node = root().createChild(std::move(name));
  node.setPosition(kBoxPosition);
  box.node = &node;
  const float size = count == 1 ? kBigStar : count == 3 ? kThreeStar : kFiveStar;
  // For three stars the size is 200 and the pitch 210, so the slots stand at x 210, 0 and -210,
  // with the middle one 40 higher.
  const float pitch = size * 1.05f;
  for (int i = 0; i < count; ++i) {
    // Slot 0 is the rightmost: the stars fill in reading order.
    const float x = (static_cast<float>(count - 1) / 2 - static_cast<float>(i)) * pitch;
    // The middle of three stands a little higher, as on a crown.
    const float y = count == 3 && i == 1 ? size * 0.2f : 0;
    engine::Node& frame =
        ui::picture(node, "StarSlot" + std::to_string(i), "VictoryStarSlot", {size, size}, {x, y});
    Slot slot;
    slot.frame = &frame;
    slot.art = &ui::picture(frame, "ClaimedStar", "Star", {size * 0.8f, size * 0.8f});
    slot.glow = &ui::picture(frame, "StarGlow", "LightGlow", {size * 1.4f, size * 1.4f});
    slot.art->setActive(false);
    slot.glow->setActive(false);
    // Kept so that CloseVictoryPopup can put the frame back as it was built.
    slot.startScale = frame.scale();
    box.slots.push_back(slot);
  }
  node.setActive(false);
  return box;
}

// Null for any total without a box of its own; ShowResult sets shownTotal_ to 1, 3 or 5 before it
// uses the result.
VictoryPopup::Box* VictoryPopup::shownBox() {
  switch (shownTotal_) {
    case 1:
      return &one_;
    case 3:
      return &three_;
    case 5:
      return &five_;
    default:
      return nullptr;
  }
}

void VictoryPopup::ShowStar(int starNumber, int claimedStarBefore, int totalStar) {
  ShowResult(refs().levelManager->LoadedResult(starNumber, claimedStarBefore, totalStar));
}

void VictoryPopup::ShowResult(const MiniGameResult& result) {
  if (open_) {
    // One result at a time: a second call would pay the coins again.
    HandyLogger::Reference().Log(
        "VictoryPopup: a result is already on view; the second one is ignored");
    return;
  }
  open_ = true;
  // Makes a HideLater still waiting from the previous close give up, or it would hide this result.
  ++generation_;
  result_ = result;
  const int totalStar = result.starTotal;
  const int n = std::max(result.starsClaimed, 0);
  // Stars held before can't exceed those claimed now: 2 claimed with 5 before gives b = 2, so no
  // star counts as new.
  const int b = std::clamp(result.starsBefore, 0, n);
  engine::Node& r = root();
  tweens().killTarget(r);  // a pop-out still running
  r.setActive(true);
  r.setScale(1.0f);
  if (engine::Node* t = title_.get())
    ui::setLabelText(*t, titleTexts[static_cast<std::size_t>(Randomizer::GetRandomInt(0, 3))]);
  // A win from the finish step comes with its rewards credited already.
  std::optional<RewardBatch> credited =
      LevelCompleteReward::TakeCredited(result.point.pointInformation);
  coinsCredited_ = credited.has_value();
  // Has to come before the record is rolled over below: once ClaimedStar is 0 the rule for new
  // stars would find no gain and pay nothing.
  rewards_ = coinsCredited_ ? std::move(*credited) : reward_.GetRewardsAmount(result);
  coinsPaid_ = false;
  animatorEnabled = true;
  StarsCount = n;
  ShowHorns = false;
  // An empty handler for the back key, held until CloseVictoryPopup resets it.
  back_ = backKeys_.push([] {});
  SoundManager& sound = *refs().soundManager;
  if (totalStar == 3) {
    if (!coinsCredited_) {
      ProgressData& progress = *refs().progressManager;
      WakpadProgressData& record = progress.LoadWakpadProgressData();
      // Keeps the best score: 2 before and 1 now stays 2, while 3 now becomes 3. Setting
      // ClaimedStar to 0 afterwards means the same gain can't be paid again.
      record.PreviousClaimedStar = std::max(record.PreviousClaimedStar, record.ClaimedStar);
      record.ClaimedStar = 0;
      progress.SaveWakpadProgressData(record);
    }
    shownTotal_ = 3;
    sound.PlayTreeStarWinSound();
  } else if (totalStar == 1) {
    shownTotal_ = 1;
    sound.PlayOneStarWinSound();
  } else {
    shownTotal_ = 5;
    sound.PlayFiveStarWinSound();
  }
  Box* box = shownBox();
  box->node->setActive(true);
  const int slots = static_cast<int>(box->slots.size());
  // Both counts are cut to the slots of the box, since the routine indexes the slots with them: 3
  // claimed stars in the one-star box become 1.
  sequence_ = start(StarSequence(std::min(n, slots), std::min(b, slots), shownTotal_));
}

void VictoryPopup::ShowOneStar(Slot& slot) {
  refs().soundManager->PlayClaimingStar();
  engine::Node* glow = slot.glow.get();
  if (glow) glow->setActive(true);
  // The glow shows first and the star replaces it after the delay. The callback holds node
  // references rather than the slot, and checks them, because the nodes may be gone by then.
  own(tweens().delay(delayForReplaceArt)).onComplete([glow = slot.glow, art = slot.art] {
    if (engine::Node* a = art.get()) a->setActive(true);
    if (engine::Node* g = glow.get()) g->setActive(false);
  });
}

// Stars held before appear at once and the new ones follow one at a time: with n = 3 and b = 1,
// slot 0 is lit straight away and slots 1 and 2 each wait for their delay. A single star ignores b
// and is shown whenever n is at least 1.
engine::Routine VictoryPopup::StarSequence(int n, int b, int total) {
  Box* box = shownBox();
  if (total == 1) {
    co_await engine::Wait{kFirstStarWait};
    if (n >= 1) ShowOneStar(box->slots[0]);
    co_await MoveStarsToIndicator(n, b, total);
    co_return;
  }
  for (int i = 0; i < b; ++i)
    if (engine::Node* art = box->slots[static_cast<std::size_t>(i)].art.get()) art->setActive(true);
  if (total == 3) co_await engine::Wait{kFirstStarWait};
  for (int i = b; i < n; ++i) {
    co_await engine::Wait{delayBetweenStars};
    ShowOneStar(box->slots[static_cast<std::size_t>(i)]);
  }
  if (total == 5) co_await engine::Wait{kFiveStarExtraWait};
  ShowHorns = true;
  co_await MoveStarsToIndicator(n, b, total);
}

engine::Routine VictoryPopup::MoveStarsToIndicator(int n, int b, int total) {
  co_await engine::Wait{kBeforeFlightWait};
  Box* box = shownBox();
  const auto* star = assetNamed(TagsAndPrefs::Star);
  // Id 0 stands in when no star asset is found, and the flight still runs.
  const int starId = star ? star->id : 0;
  const Vec2 destination = refs().HUD_Manager->GetItemDestinationPosition(starId);
  auto& t = tweens();
  for (int i = 0; i < static_cast<int>(box->slots.size()); ++i) {
    Slot& slot = box->slots[static_cast<std::size_t>(i)];
    engine::Node* art = slot.art.get();
    if (!art) continue;
    // Stars held before shrink where they are, as they add nothing to the indicator; the others
    // fly. With a total of 1 the star flies either way.
    if (total != 1 && i < b) {
      own(t.scale(*art, 0.0f, kShrinkSeconds));
      continue;
    }
    own(t.jump(*art, destination, kJumpHeight, 1, kFlightSeconds));
    own(t.scale(*art, 0.0f, kShrinkSeconds));
    own(t.rotate(*art, -360, kSpinSeconds));
    if (total == 1)
      if (engine::Node* frame = slot.frame.get()) own(t.fade(*frame, 0, kFlightSeconds));
  }
  if (b < n) {
    const int balance = balanceOf(TagsAndPrefs::Star);
    // The balance is taken to include the new stars already, so the indicator starts below it: a
    // balance of 20 with n = 3 and b = 1 counts from 18 to 20. Nothing is credited here.
    refs().HUD_Manager->IncreaseIndicatorById(starId, balance - (n - b), balance);
  }
  co_await engine::Wait{kAfterFlightWait};
  co_await CoinsAndChests();
}

engine::Node& VictoryPopup::addRewardItem(const GameAssetData::GameAsset& asset, int amount) {
  engine::Node& row = *rewardRow_.get();
  const std::string name = asset.name ? *asset.name : std::to_string(asset.id);
  std::string sprite = name;
  // Sprite names are the asset names without spaces, so "Red Box" would look up "RedBox"; an asset
  // with no name uses its id.
  sprite.erase(std::remove(sprite.begin(), sprite.end(), ' '), sprite.end());
  engine::Node& item = row.createChild("VictoryReward_" + sprite);
  ui::picture(item, "Icon", sprite, {kRewardItemSize, kRewardItemSize});
  engine::Node& label = ui::label(item, "Amount", "0", {0, -kRewardItemSize * 0.75f},
                                  {kAmountFontSize, ui::kInk, 0, true, engine::TextAlign::Center});
  // Count the amount up while the item grows.
  own(tweens().value(0, static_cast<float>(amount), 1.0, [ref = engine::NodeRef(&label)](float v) {
    if (engine::Node* l = ref.get()) ui::setLabelText(*l, std::to_string(static_cast<int>(v)));
  }));
  // Each addition centres the whole row again: one item stands at x 0, two at 130 and -130, the
  // first on the right.
  for (engine::Node* c : row.children()) {
    const int i = c->siblingIndex();
    c->setPosition(
        {(static_cast<float>(row.childCount() - 1) / 2 - static_cast<float>(i)) * kRewardPitch, 0});
  }
  return item;
}

// Settles the coins of rewards_ and leaves the other items in it. Both the coin step and
// CloseVictoryPopup call it, and whichever comes second returns at the flag.
void VictoryPopup::PayCoins() {
  if (coinsPaid_) return;
  coinsPaid_ = true;
  RewardBatch rest;
  // The id and the draws go along with what is left, so the collection popup still knows the
  // stored batch and shows the contents already drawn.
  rest.pendingId = rewards_.pendingId;
  rest.drawnChests = rewards_.drawnChests;
  for (const auto& [asset, amount] : rewards_.items) {
    if (asset.name && *asset.name == TagsAndPrefs::Coin) {
      if (!coinsCredited_) {
        ItemManager::Increase(asset, amount, kind().sourceLabel);
      } else {
        // Credited with the win: the coins only count up as they land.
        const int balance = balanceOf(TagsAndPrefs::Coin);
        // The balance holds the win already: 150 with 50 won counts from 100 to 150.
        refs().HUD_Manager->IncreaseIndicatorById(asset.id, balance - amount, balance);
      }
    } else {
      rest.items.emplace_back(asset, amount);
    }
  }
  rewards_ = std::move(rest);
}

// Shows the coins and sends them off, then follows the victory route of the puzzle kind. The map
// and stairs routes end here without a collection popup; otherwise chests are shown briefly and
// the rest of the batch is handed over.
engine::Routine VictoryPopup::CoinsAndChests() {
  std::vector<engine::NodeRef> coinItems;
  for (const auto& [asset, amount] : rewards_.items) {
    if (!asset.name || *asset.name != TagsAndPrefs::Coin) continue;
    engine::Node& item = addRewardItem(asset, amount);
    own(tweens().scale(item, 2.0f, 1.0));
    coinItems.push_back(&item);
  }
  if (!coinItems.empty()) co_await engine::Wait{kCoinShowWait};
  const auto* coin = assetNamed(TagsAndPrefs::Coin);
  const Vec2 destination =
      coin ? refs().HUD_Manager->GetItemDestinationPosition(coin->id) : Vec2{540, 1850};
  for (engine::NodeRef& ref : coinItems) {
    engine::Node* item = ref.get();
    // The popup waited since these items were made, so each may have been destroyed meanwhile.
    if (!item) continue;
    own(tweens().jump(*item, destination, kJumpHeight, 1, kFlightSeconds));
    own(tweens().scale(*item, 0.0f, kShrinkSeconds)).onComplete([ref] {
      if (engine::Node* n = ref.get()) n->destroy();
    });
  }
  // Pays as the flights start, not as they land. From here on rewards_ holds no coins, so the
  // collection popup can't credit them a second time.
  PayCoins();
  co_await engine::Wait{kAfterCoinsWait};
  LevelManager& lm = *refs().levelManager;
  PopupManager& popups = *refs().popupManager;
  const VictoryRoute route = kind().victoryRoute;
  if (route == VictoryRoute::Map || route == VictoryRoute::Stairs) {
    CloseVictoryPopup();
    if (route == VictoryRoute::Map)
      lm.LoadMapScene();
    else
      lm.LoadLevelSelection();
    popups.HideVictoryPopup();
    co_return;
  }
  for (const auto& [asset, amount] : rewards_.items) {
    // Just composite assets get an icon in this row; other items left in the batch still go to the
    // collection popup below.
    if (!asset.is_composite) continue;
    engine::Node& item = addRewardItem(asset, amount);
    own(tweens().delay(kChestShowSeconds)).onComplete([ref = engine::NodeRef(&item)] {
      if (engine::Node* n = ref.get()) n->destroy();
    });
  }
  co_await engine::Wait{kChestWait};
  lastAnimatorState = "PopOut";
  // Out of sight before the collection's ribbon and chest come over it.
  ScaleDownAndDisable(tweens(), root());
  popups.ShowCollectItemPopup(rewards_, kind().sourceLabel);
  co_await engine::Wait{kCloseAfterCollect};
  CloseVictoryPopup();
}

void VictoryPopup::CloseVictoryPopup() {
  // Coins not paid yet (the popup closed before its coin step) are paid now:
  // nothing is lost and nothing is paid twice.
  PayCoins();
  // Stopped before the slots are reset, so the sequence can't light another star in a box being
  // cleared.
  sequence_.stop();
  if (Box* box = shownBox()) {
    for (Slot& slot : box->slots) {
      if (engine::Node* art = slot.art.get()) {
        // The tweens go first, or a flight still running would overwrite the scale, rotation and
        // position set next.
        tweens().killTarget(*art);
        art->setActive(false);
        art->setScale(1.0f);
        art->setRotation(0);
        art->setPosition({0, 0});
      }
      if (engine::Node* glow = slot.glow.get()) glow->setActive(false);
      if (engine::Node* frame = slot.frame.get()) {
        tweens().killTarget(*frame);
        frame->setScale(slot.startScale);
        frame->setAlpha(1);
        frame->setColor(engine::Color::white());
      }
    }
    if (engine::Node* node = box->node.get()) node->setActive(false);
  }
  // Removes coin and chest items still on view; their delayed callbacks check their references, so
  // a node already gone is skipped.
  if (engine::Node* row = rewardRow_.get()) row->destroyChildren();
  open_ = false;
  back_.reset();
  // Passes the current generation, which ties the delayed hiding to this result.
  start(HideLater(generation_));
}

engine::Routine VictoryPopup::HideLater(int generation) {
  co_await engine::Wait{kHideAfterClose};
  // Closed in generation 4 and shown again as 5, the popup stays visible: the numbers differ and
  // the older routine ends here.
  if (generation != generation_ || open_) co_return;
  animatorEnabled = false;
  root().setActive(false);
}

}  // namespace kalvor
