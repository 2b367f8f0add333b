/*
 * Builds a stair map from its design, lays the player's stored record over it and keeps the two in
 * step while the piece moves. SetupMap leads through LoadPointData, which fills the points and
 * builds their nodes, to InitializeMap and ShowMap. Later changes alter the live points, and
 * SavePointData copies their conditions into the record and stages it. The design's points, the
 * live points and the record's conditions share one index order, on which loading, saving and
 * restoring depend. KeepForStep and RestoreAfterRefusedStep bring the board back when a step is
 * refused.
 */
#include "game/board/map_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/loop/tweener.h"
#include "engine/prefs_store.h"
#include "game/board/activate_machine_popup.h"
#include "game/board/coin_refill_popup.h"
#include "game/board/dice_controller.h"
#include "game/board/golden_dice_popup.h"
#include "game/board/golden_pin_popup.h"
#include "game/board/map_camera.h"
#include "game/board/normal_dice_refill_popup.h"
#include "game/board/on_point_enter.h"
#include "game/board/on_user_click.h"
#include "game/core/handy_logger.h"
#include "game/core/level_manager.h"
#include "game/core/mini_game_kinds.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/online/service_manager.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/records/player_inventory.h"
#include "game/records/progress_data.h"
#include "game/records/stored_record.h"
#include "game/rewards/pending_batches.h"
#include "game/shell/popup_manager.h"
#include "game/shell/ui_hud.h"
#include "game/shell/widgets.h"

namespace kalvor {

namespace {

// Layout of the map, world units.
constexpr engine::Vec2 kPlateSize{1.15f, 0.8f};
// The hit circles receive this divided by the plate's height: 0.6 / 0.8 = 0.75.
constexpr float kPointTouchRadius = 0.6f;
constexpr engine::Vec2 kItemSize{0.75f, 0.75f};
constexpr engine::Vec2 kItemOffset{0, 0.35f};
constexpr engine::Vec2 kMachineSize{1.3f, 1.3f};
constexpr engine::Vec2 kMachineOffset{0, 0.75f};
constexpr engine::Vec2 kPieceSize{0.7f, 0.9f};
constexpr float kPathWidth = 0.26f;
// Added on both sides of the path: the edge strip is 0.26 + 2 * 0.08 = 0.42 wide.
constexpr float kPathEdge = 0.08f;
constexpr float kBackdropTile = 16.0f;
constexpr engine::Color kPathColor{0xF1 / 255.f, 0xD9 / 255.f, 0xA8 / 255.f, 1};
constexpr engine::Color kPathEdgeColor{0x8A / 255.f, 0x3A / 255.f, 0x20 / 255.f, 1};

void log(std::string_view text) { HandyLogger::Reference().Log(text); }

// Quantity variants share their family's picture. CheckItemType passes the result for values 1 to
// 18 straight to setSprite, so a type in that range needs a case here or the sprite name is null.
const char* itemSprite(ItemType type) {
  switch (type) {
    case ItemType::Coin:
    case ItemType::MultipleCoin:
    case ItemType::BagOfCoin:
    case ItemType::BarrelOfCoin:
      return "Coin";
    case ItemType::Ticket:
    case ItemType::MultipleTicket:
    case ItemType::RollOfTicket:
      return "Ticket";
    case ItemType::GoldenPin:
    case ItemType::MultipleGoldenPin:
      return "GoldenPin";
    case ItemType::GoldenDice:
    case ItemType::MultipleGoldenDice:
      return "GoldenDice";
    case ItemType::NormalDice:
    case ItemType::MultipleNormalDice:
      return "Dice_6";
    case ItemType::WoodenChest:
      return "WoodenChest";
    case ItemType::SilverChest:
      return "SilverChest";
    case ItemType::GoldenChest:
      return "GoldenChest";
    case ItemType::RoyalChest:
      return "RoyalChest";
    case ItemType::LegendaryChest:
      return "LegendaryChest";
    default:
      return nullptr;
  }
}

}  // namespace

// The icon of a puzzle point's machine, by type and difficulty.
std::string MachineSprite(PuzzleType type, PuzzleDifficulty difficulty) {
  const auto& art = MiniGameKindOf(type).machineArt;
  const auto i = static_cast<std::size_t>(difficulty);
  // A difficulty beyond the kind's pictures falls back to the last one: with three pictures, index
  // 4 takes the third. The list must therefore hold at least one.
  return std::string(i < art.size() ? art[i] : art.back());
}

MapController::MapController(ShellContext context, engine::Layer& mapLayer, MapsAndStairs maps)
    : Screen(context), mapsAndStairs(std::move(maps)), mapLayer_(mapLayer) {
  LastActiveMapNumber = services().prefs->getInt(TagsAndPrefs::LastActiveMapNumber, 0);
  interface_ = &addLayer("MapInterface", engine::Space::Canvas, LayerOrder::MapInterface);
  // Hidden until ShowMap; the constructor loads no map.
  interface_->setVisible(false);
  camera_ = std::make_unique<MapCamera>(context, scene().camera());
  dice_ = std::make_unique<DiceController>(context, *this, *interface_);
  pointEnter_ = std::make_unique<OnPointEnter>(*this);
  userClick_ = std::make_unique<OnUserClick>(*this);
  PopupManager& popups = *refs().popupManager;
  coinRefill_ = std::make_unique<CoinRefillPopup>(context, popups);
  goldenDice_ = std::make_unique<GoldenDicePopup>(context, popups, *this);
  goldenPin_ = std::make_unique<GoldenPinPopup>(context, popups, *this);
  normalRefill_ = std::make_unique<NormalDiceRefillPopup>(context, popups, *this);
  activateMachine_ = std::make_unique<ActivateMachinePopup>(context, popups);
  // Asks about the current point at the moment of the call, not at construction, so the popup
  // follows the piece. Without a current point the answer is false.
  activateMachine_->puzzleCanStart = [this] {
    MapPoint* p = currentPoint();
    return p && pointEnter_->PuzzleCanStart(*p);
  };
  // The piece is a root beside the map, not a child of it, so DestroyMap can destroy the map's
  // nodes and just hide the piece for the next map.
  engine::Node& piece = addRoot(mapLayer_.root(), "PlayerInMap");
  piece.setSprite("PlayerPiece", kPieceSize);
  piece.setActive(false);
  playerInMap = &piece;
}

// Defined here because a unique_ptr needs the complete type to delete its object, and this file
// includes the headers of those types.
MapController::~MapController() = default;

void MapController::WireIndicators() {
  UI_HUD& hud = *refs().HUD_Manager;
  if (UI_Indicator* dice = hud.indicator(AssetIds::GoldenDice)) {
    // The indicator gets a hit shape if it has none, so that taps can reach it; an existing shape
    // is kept.
    engine::Node& n = dice->node();
    if (!n.hitShape()) n.setHitShape(engine::HitShape::rectangle());
    onTap(n, [this](const engine::PointerEventData&) { goldenDice_->ShowGoldenDicePopup(); });
  }
  if (UI_Indicator* pin = hud.indicator(AssetIds::GoldenPin)) {
    engine::Node& n = pin->node();
    if (!n.hitShape()) n.setHitShape(engine::HitShape::rectangle());
    onTap(n, [this](const engine::PointerEventData&) { goldenPin_->ShowGoldenPinPopup(); });
  }
}

// ---- lookups

MapData* MapController::mapData() {
  // The entry is found by index because the vector behind it may grow or be replaced on load and
  // restore. Do not hold the returned pointer across either.
  if (mapDataIndex_ < 0 || mapDataIndex_ >= static_cast<int>(mapsAndTowersData.MapData.size()))
    return nullptr;
  return &mapsAndTowersData.MapData[static_cast<std::size_t>(mapDataIndex_)];
}

MapPoint* MapController::point(int id) {
  // An id is the point's index in points. SavePointData stores id() and InitializeMap looks it up
  // here, so the two must agree. An id outside the map gives null, which callers check.
  if (id < 0 || id >= static_cast<int>(points.size())) return nullptr;
  return points[static_cast<std::size_t>(id)].get();
}

// The dice controller owns this pointer; the map keeps no second copy that could drift from it.
MapPoint* MapController::currentPoint() const { return dice_->currentPoint; }

const MapDesign* MapController::currentDesign() const {
  if (designIndex_ < 0 || designIndex_ >= mapsAndStairs.GetMapsCount()) return nullptr;
  return &mapsAndStairs.maps[static_cast<std::size_t>(designIndex_)];
}

bool MapController::mapShown() const {
  const engine::Node* m = currentMap.get();
  return m && m->activeSelf();
}

MapPoint* MapController::FindPointByObjectName(std::string_view name) {
  for (auto& p : points)
    if (p->objectName == name) return p.get();
  return nullptr;
}

void MapController::SetCurrentPoint(MapPoint* p) { dice_->currentPoint = p; }

LoadedPoint MapController::CurrentPoint() {
  MapPoint* p = currentPoint();
  return p ? p->loaded() : LoadedPoint{};
}

bool MapController::PieceIsMoving() const { return dice_->playerIsMoving; }
bool MapController::PlayerCanRollUpDice() const { return dice_->playerCanRollUpDice; }

// ---- stars

int MapController::StarsOf(PuzzleType type) { return MiniGameKindOf(type).starScale; }

// Counts from the design, not the live points, because a solved puzzle's live type has become
// Checkpoint. Puzzles with scales 5, 3 and 1, of which the first two count for the door, give
// maxStars 9 and requireStars 2.
MapController::StarTotals MapController::CountStars(const MapDesign& design) {
  StarTotals totals;
  for (const MapPointDesign& p : design.points) {
    if (p.pointDetails.itemType != ItemType::Puzzle) continue;
    totals.maxStars += StarsOf(p.pointDetails.puzzleType);
    if (MiniGameKindOf(p.pointDetails.puzzleType).countsForDoor) ++totals.requireStars;
  }
  return totals;
}

// ---- load, show, hide

void MapController::SetupMap(int mapNumber) {
  // A map that is still loaded is shown again with its live points, without reading the record.
  if (mapNumber == mapNumberToLoad && mapLoaded()) {
    ShowMap();
    return;
  }
  // Rejected before mapNumberToLoad changes, so a bad number leaves the loaded map as it was.
  if (mapNumber < 0 || mapNumber >= mapsAndStairs.GetMapsCount()) {
    HandyLogger::Reference().Log("No map design for map number : " + std::to_string(mapNumber),
                                 "red");
    return;
  }
  mapNumberToLoad = mapNumber;
  start(LoadPointData([this](bool ok) {
    if (ok) InitializeMap();
  }));
}

// Makes a stored entry fit its design, so that LoadPointData can index conditions and points
// together. An entry with 5 conditions for 8 points gains those of design points 5, 6 and 7; one
// with 8 for 5 loses the last three.
void MapController::RepairEntry(MapData& entry, const MapDesign& design) {
  const std::size_t count = design.points.size();
  const std::size_t stored = entry.pointConditions.size();
  if (stored != count) {
    HandyLogger::Reference().Log("Map record of map " + std::to_string(entry.mapId) + " holds " +
                                     std::to_string(stored) + " conditions for " +
                                     std::to_string(count) + " points; repaired",
                                 "red");
    // Missing points take their design's state; extra records are dropped.
    for (std::size_t i = stored; i < count; ++i)
      entry.pointConditions.push_back(design.points[i].pointInformation.pointCondition);
    entry.pointConditions.resize(count);
  }
  for (std::size_t i = 0; i < count; ++i) {
    PointCondition& c = entry.pointConditions[i];
    // The number comes from stored text and may match no enumerator, so it is tested as an int
    // before anything branches on it.
    const int raw = static_cast<int>(c.condition);
    if (raw < 0 || raw > static_cast<int>(Condition::Inactive)) {
      HandyLogger::Reference().Log("Map record of map " + std::to_string(entry.mapId) + ": point " +
                                       std::to_string(i) + " has an unknown condition; repaired",
                                   "red");
      c = design.points[i].pointInformation.pointCondition;
    }
  }
  if (entry.lastActivePoint < 0 || entry.lastActivePoint >= static_cast<int>(count)) {
    HandyLogger::Reference().Log("Map record of map " + std::to_string(entry.mapId) +
                                     ": last point " + std::to_string(entry.lastActivePoint) +
                                     " lies beyond the map; back to the start",
                                 "red");
    entry.lastActivePoint = 0;
  }
}

// The load, including the action callback, runs before the routine's one suspension at the end, so
// no frame passes with a half-built map. SetupMap has already checked the number, which is why
// currentDesign is dereferenced without a test.
engine::Routine MapController::LoadPointData(std::function<void(bool)> action) {
  engine::PrefsStore& prefs = *services().prefs;
  auto stored = stored::readRecord<MapsAndTowersData>(prefs, TagsAndPrefs::MapData);
  log("Try to instantiate map number : " + std::to_string(mapNumberToLoad));
  DestroyMap();
  designIndex_ = mapNumberToLoad;
  const MapDesign& design = *currentDesign();
  // The flow's link to the last puzzle point must not outlive the points.
  LevelManager& lm = *refs().levelManager;
  for (auto& p : points)
    if (lm.loadedPoint.pointDetails == &p->pointDetails) lm.loadedPoint = LoadedPoint{};
  // Cleared before the points are freed, because it points into them; checkPoints is emptied for
  // the same reason.
  dice_->currentPoint = nullptr;
  points.clear();
  checkPoints.clear();
  // Points are added in design order, which sets the shared index. Each sits in its own
  // unique_ptr, so its address holds while the vector grows; checkPoints, the current point and
  // the tap handlers keep raw pointers to it.
  for (const MapPointDesign& d : design.points) {
    auto p = std::make_unique<MapPoint>();
    p->pointInformation = d.pointInformation;
    p->pointDetails = d.pointDetails;
    p->position = {d.x, d.y};
    p->objectName = d.objectName;
    p->preDefineDice = d.preDefineDice;
    points.push_back(std::move(p));
  }
  mapID = design.mapId;
  if (!points.empty()) {
    points[0]->pointInformation.pointCondition.checkPoint = true;
    checkPoints.push_back(points[0].get());
  }
  // A record lost with no good copy cannot tell which items were taken: from
  // then on a map met afresh hands none out again (they may be credited already).
  if (stored.outcome == stored::Outcome::Unreadable) {
    // The bound is the highest stair seen in progress or in an earlier bound, so a second loss
    // cannot lower it. An old bound of 4, current stair 3 and progress up to stair 6 give 6: maps
    // up to 6 count as met, map 7 as new.
    const PlayerProgress& reached = refs().progressManager->playerProgress;
    int highest = std::max(reached.CurrentStairNumber, prefs.getInt(kRecordLostUpToKey, 0));
    for (const auto& stair : reached.StairsProgressDatas)
      highest = std::max(highest, stair.StairNumber);
    prefs.setInt(kRecordLostUpToKey, highest);
    prefs.setInt(kRecordLostKey, 1);
  }
  // Read after the block above, so a loss found in this very load already counts.
  const bool recordLost = MetBeforeTheLoss(mapID);
  // The entry this map would have if it were met for the first time. It is filled on each load but
  // used just when the stored data holds no entry for the map.
  MapData fresh;
  fresh.mapId = mapID;
  fresh.lastActivePoint = 0;
  std::vector<MapPoint*> wonBefore;
  for (auto& p : points) {
    PointCondition condition = p->pointInformation.pointCondition;
    const int type = static_cast<int>(p->pointDetails.itemType);
    // Achieved makes CheckItemType empty the point, so its item is not handed out a second time.
    if (recordLost && type >= 1 && type <= 18) condition.condition = Condition::Achieved;
    if (recordLost && p->pointDetails.itemType == ItemType::Puzzle) {
      // A win booked apart from the lost record is not played (and paid) again.
      const int scale = StarsOf(p->pointDetails.puzzleType);
      // Capped at the puzzle's scale: 7 known stars on a scale of 5 count as 5.
      const int won = std::min(
          refs().progressManager->KnownWonStars(mapID, p->pointInformation.pointId), scale);
      fresh.claimedStars += won;
      // A partial win, say 3 of 5, adds to claimedStars but leaves the puzzle open. The scale test
      // keeps a puzzle worth 0 stars from passing as won with 0.
      if (scale > 0 && won >= scale) {
        condition.condition = Condition::Solved;
        condition.checkPoint = true;
        wonBefore.push_back(p.get());
      }
    }
    fresh.pointConditions.push_back(condition);
  }
  const StarTotals stars = CountStars(design);
  fresh.maxStars = stars.maxStars;
  fresh.requireStars = stars.requireStars;

  // Copies the prepared conditions to the live points. Checkpoint flags are set for the won
  // puzzles alone, as the start point already has its flag and its place in checkPoints.
  auto takeFresh = [this, &fresh, &wonBefore] {
    for (std::size_t i = 0; i < points.size(); ++i)
      points[i]->pointInformation.pointCondition.condition = fresh.pointConditions[i].condition;
    for (MapPoint* p : wonBefore) {
      p->pointInformation.pointCondition.checkPoint = true;
      checkPoints.push_back(p);
    }
  };
  // With a missing or unreadable record the whole data starts over with this map as its one entry.
  if (stored.outcome != stored::Outcome::Read) {
    takeFresh();
    mapsAndTowersData = MapsAndTowersData{};
    mapsAndTowersData.MapData.push_back(fresh);
    mapDataIndex_ = 0;
  } else {
    mapsAndTowersData = std::move(stored.value);
    mapDataIndex_ = -1;
    // The first entry with this id is used; the index stays -1 when the map is not recorded yet.
    for (std::size_t i = 0; i < mapsAndTowersData.MapData.size(); ++i)
      if (mapsAndTowersData.MapData[i].mapId == mapID) {
        mapDataIndex_ = static_cast<int>(i);
        break;
      }
    if (mapDataIndex_ >= 0) {
      MapData& entry = *mapData();
      // Must precede the loop below, which reads one condition for each point and would run past a
      // short list.
      RepairEntry(entry, design);
      for (std::size_t i = 0; i < points.size(); ++i) {
        points[i]->pointInformation.pointCondition = entry.pointConditions[i];
        if (entry.pointConditions[i].checkPoint) checkPoints.push_back(points[i].get());
      }
      // The start point is a checkpoint whatever the record says.
      if (!points.empty()) points[0]->pointInformation.pointCondition.checkPoint = true;
    } else {
      // The record is fine but does not know this map: the new entry is appended and the other
      // maps' entries stay.
      takeFresh();
      mapsAndTowersData.MapData.push_back(fresh);
      mapDataIndex_ = static_cast<int>(mapsAndTowersData.MapData.size()) - 1;
    }
  }
  lastActivePoint = mapData()->lastActivePoint;
  // Nodes first, then CheckItemType, which works on them. BuildPoint creates a machine where the
  // type is still Puzzle, while CheckItemType turns solved puzzles into checkpoints; in the other
  // order a solved point would have no machine to grey out.
  BuildMap(design);
  for (auto& p : points) CheckItemType(*p);
  refs().progressManager->SetStairTotalStar(mapID, stars.maxStars);
  // A design without points reports false, and SetupMap then leaves the map hidden.
  if (action) action(!points.empty());
  co_await engine::NextFrame{};
}

void MapController::InitializeMap() {
  SetCurrentPoint(point(lastActivePoint));
  if (MapPoint* p = currentPoint()) {
    if (engine::Node* piece = playerInMap.get())
      piece->setPosition({p->position.x, p->position.y + kPieceOffsetY});
    // Jumps instead of gliding, so the new map does not open with a scroll from the old map's
    // position.
    camera_->JumpTo(p->position.y);
  }
  ShowMap();
}

// Used after a load and for returning to a map that is still loaded, so what follows must bear
// repetition. The busy test keeps a walk in progress from being resumed on top of itself.
void MapController::ShowMap() {
  if (engine::Node* piece = playerInMap.get()) piece->setActive(true);
  if (engine::Node* m = currentMap.get()) m->setActive(true);
  interface_->setVisible(true);
  dice_->SetInterfaceVisible(true);
  camera_->SetActive(true);
  if (MapPoint* p = currentPoint()) camera_->Follow(p->position.y);
  refs().levelManager->OnMapLoadedSuccess();
  // What a kill cut short: the paid walk lands, the uncollected rewards show again.
  if (PendingWalkSteps() > 0 && !dice_->busy()) dice_->ResumeWalk();
  ReopenPendingRewards();
}

// Nodes and points stay alive, which lets SetupMap show the same map again quickly. Dragging goes
// off here and ShowMap does not restore it; EnableCameraDrag has to.
void MapController::HideMap() {
  if (engine::Node* piece = playerInMap.get()) piece->setActive(false);
  if (engine::Node* m = currentMap.get()) m->setActive(false);
  interface_->setVisible(false);
  camera_->SetDragging(false);
  camera_->SetActive(false);
}

// Removes the nodes but not the points, which LoadPointData frees afterwards. That order matters
// because the nodes' tap handlers hold pointers to points.
void MapController::DestroyMap() {
  if (engine::Node* m = currentMap.get()) m->destroy();
  currentMap = nullptr;
  camera_->Detach();
  if (engine::Node* piece = playerInMap.get()) piece->setActive(false);
  interface_->setVisible(false);
  camera_->SetDragging(false);
  camera_->SetActive(false);
}

void MapController::EnableCameraDrag(bool enabled) { camera_->SetDragging(enabled); }

void MapController::RunCurrentPointAction() {
  if (MapPoint* p = currentPoint()) pointEnter_->DoRelaitedAction(*p);
}

// ---- the map's nodes

void MapController::BuildMap(const MapDesign& design) {
  engine::Node& map = addRoot(mapLayer_.root(), "StairMap");
  map.setSize({engine::kWorldWidth, design.height});
  // The map takes drags anywhere on it, over points and paths too.
  map.setHitShape(
      engine::HitShape::rectangle({engine::kWorldWidth, design.height}, {0, design.height / 2}));
  onDrag(map, {.drag = [this](const engine::PointerEventData& e) { camera_->OnDrag(e.delta.y); },
               .end = [this](const engine::PointerEventData&) { camera_->OnRelease(); }});
  // Puts the map behind the piece, which was created earlier under the same root.
  map.setAsFirstSibling();
  engine::Node& backdrop = map.createChild("Backdrop");
  // Runs one tile past the map's height: a height of 40 gives k = 0 to 3, covering 0 to 64, so no
  // gap shows at the top.
  for (int k = 0; k * kBackdropTile < design.height + kBackdropTile; ++k)
    ui::picture(backdrop, "Tile", "MapBackdrop", {engine::kWorldWidth, kBackdropTile},
                {0, kBackdropTile / 2 + static_cast<float>(k) * kBackdropTile});
  engine::Node& paths = map.createChild("Paths");
  // Paths are made before the plates so that the plates lie over their ends. A link to an id
  // outside the map draws nothing.
  for (auto& p : points)
    for (int link : p->links())
      if (MapPoint* to = point(link)) BuildPath(paths, p->position, to->position);
  engine::Node& plates = map.createChild("Points");
  for (auto& p : points) BuildPoint(plates, *p);
  // MapCamera::FindBounds looks for this node and the next by tag, so the tags matter here rather
  // than the names.
  engine::Node& top = map.createChild("TopBound");
  top.setTag(std::string(TagsAndPrefs::TopBound));
  top.setPosition({0, design.TopBound});
  engine::Node& bot = map.createChild("BotBound");
  bot.setTag(std::string(TagsAndPrefs::BottomBound));
  bot.setPosition({0, design.BotBound});
  currentMap = &map;
  map.setActive(false);
  // Comes last, when both bound nodes exist.
  camera_->Attach(map);
}

// Lays a straight strip centred between two points and turned to their direction. From (0, 0) to
// (3, 4) the length is 5, the middle (1.5, 2) and the angle about 53.1 degrees. The wider edge
// strip is made first and shows as a rim around the path.
void MapController::BuildPath(engine::Node& parent, engine::Vec2 from, engine::Vec2 to) {
  const float dx = to.x - from.x;
  const float dy = to.y - from.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  const float degrees = std::atan2(dy, dx) * 180.0f / 3.14159265f;
  const engine::Vec2 middle{(from.x + to.x) / 2, (from.y + to.y) / 2};
  engine::Node& edge = parent.createChild("PathEdge");
  edge.setFill({length, kPathWidth + kPathEdge * 2}, kPathEdgeColor);
  edge.setPosition(middle);
  edge.setRotation(degrees);
  engine::Node& path = parent.createChild("Path");
  path.setFill({length, kPathWidth}, kPathColor);
  path.setPosition(middle);
  path.setRotation(degrees);
}

void MapController::BuildPoint(engine::Node& parent, MapPoint& p) {
  char name[24];
  std::snprintf(name, sizeof name, "Point_%02d", p.id());
  engine::Node& n =
      ui::picture(parent, p.objectName.empty() ? name : p.objectName,
                  p.pointDetails.buttonSprite.empty() ? "PointPlate" : p.pointDetails.buttonSprite,
                  kPlateSize, p.position);
  n.setTag(std::string(TagsAndPrefs::Points));
  // The handlers capture the point's address, which stays the same as long as the point lives.
  MapPoint* raw = &p;
  onTap(n, [this, raw](const engine::PointerEventData&) { userClick_->CheckClickResult(*raw); });
  p.node = &n;
  // Left empty here; CheckItemType fills or clears it as the point's state changes.
  engine::Node& item = n.createChild("Item");
  item.setPosition(kItemOffset);
  p.item = &item;
  // The machine covers part of the plate, so it gets the same tap handler.
  if (p.pointDetails.itemType == ItemType::Puzzle) {
    engine::Node& machine = ui::picture(
        n, "Machine", MachineSprite(p.pointDetails.puzzleType, p.pointDetails.puzzleDifficulty),
        kMachineSize, kMachineOffset);
    onTap(machine,
          [this, raw](const engine::PointerEventData&) { userClick_->CheckClickResult(*raw); });
    p.machine = &machine;
  }
}

// Brings a point's nodes in line with its state and may rewrite itemType: Solved becomes
// Checkpoint, Achieved becomes EmptyPoint. The record holds conditions, not types, so each load
// derives the type again from design and condition. It is called repeatedly for one point.
void MapController::CheckItemType(MapPoint& p) {
  PointDetails& d = p.pointDetails;
  engine::Node* n = p.node.get();
  engine::Node* item = p.item.get();
  engine::Node* machine = p.machine.get();
  if (p.condition() == Condition::Solved) {
    d.itemType = ItemType::Checkpoint;
    if (machine) machine->clearHitShape();
  }
  // Tests the flag, not the type, so a coin or puzzle point marked with a golden pin gets the
  // plate too.
  if (p.isCheckPoint() && n) {
    n->setHitShape(engine::HitShape::circle(kPointTouchRadius / kPlateSize.y));
    n->setSprite("CheckpointPlate", kPlateSize);
  }
  const int raw = static_cast<int>(d.itemType);
  if (raw >= 1 && raw <= 18) {
    if (item) item->setSprite(itemSprite(d.itemType), kItemSize);
  } else if (d.itemType == ItemType::Portal) {
    if (item) item->setSprite("Portal", {1.0f, 1.0f});
    // The pulse loops without end, so the flag keeps a repeated call from stacking a second tween
    // on the item.
    if (!p.portalEffectShown && item) {
      p.portalEffectShown = true;
      // The portal's glow: a slow pulse, once per point.
      own(tweens().scale(*item, 1.15f, 0.9))
          .setLoops(-1, engine::LoopMode::Yoyo)
          .setOwner(item->owner());
    }
  } else if (d.itemType == ItemType::Puzzle) {
    if (n) n->setHitShape(engine::HitShape::circle(kPointTouchRadius / kPlateSize.y));
    // A machine that already has a hit shape is left alone. One whose shape was cleared on solving
    // gets it back if RestoreAfterRefusedStep reopens the puzzle.
    if (machine && !machine->hitShape()) {
      machine->setHitShape(engine::HitShape::rectangle());
      machine->setTag(std::string(TagsAndPrefs::Machine));
    }
    if (item) item->clearContent();
  } else if (d.itemType == ItemType::Checkpoint) {
    if (n) {
      n->setHitShape(engine::HitShape::circle(kPointTouchRadius / kPlateSize.y));
      n->setSprite("CheckpointPlate", kPlateSize);
    }
    if (item) item->clearContent();
    if (machine) machine->setColor({0.55f, 0.55f, 0.55f, 1});
  } else if (d.itemType == ItemType::EmptyPoint || d.itemType == ItemType::TutorialActionPoint) {
    if (item) item->clearContent();
  } else if (item) {
    const std::string icon = MachineSprite(d.puzzleType, d.puzzleDifficulty);
    if (icon.empty())
      item->clearContent();
    else
      item->setSprite(icon, kItemSize);
  }
  // Stands last so that it overrides the branches above: a taken coin is given its sprite there,
  // then loses it here and becomes an EmptyPoint.
  if (p.condition() == Condition::Achieved) {
    d.itemType = ItemType::EmptyPoint;
    if (item) item->clearContent();
  }
}

// ---- record

bool MapController::SavePointData() {
  // The common way to store the map. It gathers the live state into the entry, then stages the
  // whole data, other maps included. False means there is no entry or the commit was refused.
  MapData* entry = mapData();
  if (!entry) return false;
  PlayStep step("map record");
  // A walk still to land keeps its start as the stored position.
  if (MapPoint* p = currentPoint(); p && entry->walkSteps == 0) entry->lastActivePoint = p->id();
  // Rebuilt from the points in index order, so changes made to the live conditions need no
  // separate copy into the entry.
  entry->pointConditions.clear();
  for (auto& p : points) entry->pointConditions.push_back(p->pointInformation.pointCondition);
  PlayStep::Stage(TagsAndPrefs::MapData, engine::toJsonText(mapsAndTowersData));
  // The stair's star total lives in the stairs record: it goes with the map it counts.
  refs().progressManager->SaveStairsProgress();
  return step.Commit();
}

// Records the start point and the step count before the piece moves. A walk of 4 from point 12 is
// stored as 12 and 4; after a restart the piece stands on 12 and ShowMap resumes the walk.
// SavePointData leaves that position alone while walkSteps is not 0.
void MapController::BeginWalk(int steps) {
  MapData* entry = mapData();
  if (!entry) return;
  if (MapPoint* p = currentPoint()) entry->lastActivePoint = p->id();
  entry->walkSteps = steps;
  SavePointData();
}

int MapController::PendingWalkSteps() {
  const MapData* entry = mapData();
  return entry ? entry->walkSteps : 0;
}

void MapController::EndWalk() {
  MapData* entry = mapData();
  if (!entry) return;
  // Must be zero before saving, or SavePointData would keep the walk's start instead of the point
  // reached.
  entry->walkSteps = 0;
  SavePointData();
}

// Takes a copy in memory of what a step may change: the record, the conditions and types, the
// current point and the checkpoints. Points are kept by id, not by pointer. With no map loaded the
// copy is marked invalid.
void MapController::KeepForStep() {
  kept_.valid = mapLoaded();
  if (!kept_.valid) return;
  kept_.record = mapsAndTowersData;
  kept_.points.clear();
  for (auto& p : points)
    kept_.points.push_back({p->pointInformation.pointCondition, p->pointDetails.itemType});
  MapPoint* here = currentPoint();
  kept_.currentPoint = here ? here->id() : -1;
  kept_.checkPoints.clear();
  for (MapPoint* c : checkPoints) kept_.checkPoints.push_back(c->id());
}

// Puts the last KeepForStep copy back. The copy works once, and it is ignored when no map is
// loaded or the number of points differs.
void MapController::RestoreAfterRefusedStep() {
  if (!kept_.valid || !mapLoaded() || kept_.points.size() != points.size()) return;
  kept_.valid = false;
  mapsAndTowersData = kept_.record;
  for (std::size_t i = 0; i < points.size(); ++i) {
    MapPoint& p = *points[i];
    const KeptPoint& k = kept_.points[i];
    // Compared before the old values are written back, so that just the points whose look may
    // differ are redrawn.
    const bool changed = p.pointDetails.itemType != k.itemType ||
                         p.pointInformation.pointCondition.condition != k.condition.condition ||
                         p.isCheckPoint() != k.condition.checkPoint;
    p.pointInformation.pointCondition = k.condition;
    p.pointDetails.itemType = k.itemType;
    if (changed) CheckItemType(p);
  }
  checkPoints.clear();
  for (int id : kept_.checkPoints)
    if (MapPoint* c = point(id)) checkPoints.push_back(c);
  // A walk that did not land stands where the record has it: at its start.
  const MapData* entry = mapData();
  MapPoint* back =
      entry && entry->walkSteps > 0 ? point(entry->lastActivePoint) : point(kept_.currentPoint);
  // The piece is placed directly, without a jump, and stays where it is if its point did not
  // change.
  if (back && back != currentPoint()) {
    SetCurrentPoint(back);
    if (engine::Node* piece = playerInMap.get())
      piece->setPosition({back->position.x, back->position.y + kPieceOffsetY});
    camera_->Follow(back->position.y);
  }
}

// Shows a collect popup for each batch still waiting in the inventory, and does nothing while the
// inventory or the popup is absent. Showing a popup must not add or remove batches, because the
// loop is walking that list.
void MapController::ReopenPendingRewards() {
  PlayerInventory* inventory = PlayerInventory::refrence;
  PopupManager* popups = refs().popupManager;
  if (!inventory || !popups || !popups->HasItemCollectPopup()) return;
  for (const PendingRewardBatch& pending : inventory->pendingRewards.batches)
    popups->ShowCollectItemPopup(PendingBatches::Reopen(pending), pending.source);
}

// Books the result of the puzzle at the current point, counting just the stars above the previous
// best. With 1 star before, 3 of 5 adds 2 and leaves the point open; a later 5 of 5 adds 2 more
// and makes it a solved checkpoint. A level worth one star is closed whatever the claimed number.
void MapController::SetMapDataAfterWinState(int claimedStarNumber, int claimedStarBefore,
                                            int totalLevelStar) {
  MapPoint* p = currentPoint();
  // A point won with all of its stars is done: it becomes a solved checkpoint.
  // Sudoku's five of five counts too, or a replay would pay its stars and its
  // chest again and lift the map past its maximum.
  if ((totalLevelStar > 0 && claimedStarNumber >= totalLevelStar) || totalLevelStar == 1)
    if (p) SetCheckPoint(*p, false);
  if (claimedStarNumber > claimedStarBefore) {
    const int gained = claimedStarNumber - claimedStarBefore;
    if (MapData* entry = mapData()) entry->claimedStars += gained;
    refs().progressManager->AddClaimedStarToStairsProgressData(gained);
  }
  // Saves again although SetCheckPoint may have saved already, since the star counts changed after
  // that.
  SavePointData();
}

// True when a record was lost and this map's id is not above the bound LoadPointData stored, the
// bound itself included.
bool MapController::MetBeforeTheLoss(int mapId) const {
  engine::PrefsStore& prefs = *services().prefs;
  if (prefs.getInt(kRecordLostKey, 0) != 1) return false;
  // A loss stored without its bound counts for every map.
  return mapId <= prefs.getInt(kRecordLostUpToKey, std::numeric_limits<int>::max());
}

// Finds the stars in the stair's claimed total that no single puzzle accounts for. With 9 claimed
// and puzzles known for 5 and 2, the rest is 2. The per-puzzle cap matches the one in
// LoadPointData, and the result does not go below 0.
int MapController::StarsWonBeforeTheLoss() {
  if (!MetBeforeTheLoss(mapID)) return 0;
  ProgressData& progress = *refs().progressManager;
  int known = 0;
  // A won point is a checkpoint now, but still holds its puzzle type.
  for (const auto& p : points)
    if (p->pointDetails.puzzleType != PuzzleType::None)
      known += std::min(progress.KnownWonStars(mapID, p->pointInformation.pointId),
                        StarsOf(p->pointDetails.puzzleType));
  return std::max(0, progress.StairClaimedStars(mapID) - known);
}

void MapController::AddStarsWonBefore(int stars) {
  if (stars <= 0) return;
  // Just the map's entry is raised. StarsWonBeforeTheLoss takes its number from the stair's
  // claimed total, which already contains these stars.
  if (MapData* entry = mapData()) entry->claimedStars += stars;
  SavePointData();
}

// A won puzzle becomes a solved Checkpoint. With a golden pin the type and condition stay, so a
// pinned puzzle can still be played. Saving before CheckItemType loses nothing, because that
// method does not change conditions.
void MapController::SetCheckPoint(MapPoint& p, bool goldenPinUsed) {
  if (!goldenPinUsed) {
    p.pointDetails.itemType = ItemType::Checkpoint;
    p.pointInformation.pointCondition.condition = Condition::Solved;
  }
  p.pointInformation.pointCondition.checkPoint = true;
  AddCheckPointToList(p);
  SavePointData();
  CheckItemType(p);
}

// Does not look for duplicates: the search for the nearest checkpoint compares heights and takes
// the first match, so a repeated point changes nothing.
void MapController::AddCheckPointToList(MapPoint& p) { checkPoints.push_back(&p); }

// ---- piece moves

void MapController::MovePlayerToNewLocation(float x, float y) {
  engine::Node* piece = playerInMap.get();
  if (!piece) return;
  own(tweens().jump(*piece, {x, y + kPieceOffsetY}, kPlaceJumpHeight, 1, kPlaceJumpSeconds));
}

void MapController::MovePlayerToNewLocation(engine::Vec2 origin, engine::Vec2 destination,
                                            float jumpPower, double jumpDuration, bool endJump) {
  engine::Node* piece = playerInMap.get();
  if (!piece) return;
  // Turns the piece toward its destination by mirroring it on x; a straight move up or down faces
  // right.
  const float facing = destination.x >= origin.x ? 1.0f : -1.0f;
  piece->setScale({facing, 1});
  engine::Tween jump = own(tweens().jump(*piece, {destination.x, destination.y + kPieceOffsetY},
                                         jumpPower, 1, jumpDuration));
  if (endJump) jump.setEase(engine::Ease::SharpIn);
  // The camera goes to the current point, not to the destination argument, so the caller decides
  // by when it updates the current point.
  if (MapPoint* p = currentPoint()) camera_->Follow(p->position.y);
}

void MapController::MovePlayerToStartPoint() { MovePlayerToPoint(0); }

void MapController::MovePlayerToPoint(int pointId) {
  MapPoint* to = point(pointId);
  if (!to) return;
  MovePlayerToNewLocation(to->position.x, to->position.y);
  // Set before saving, because SavePointData stores the current point's id. The jump is just the
  // picture of a move that is already booked.
  SetCurrentPoint(to);
  SavePointData();
  camera_->Follow(to->position.y);
}

// Finds the closest checkpoint that lies strictly lower, as an index into checkPoints, or -1. From
// height 10 with checkpoints at 2, 7 and 12 the distances are 8, 3 and -2, so index 1 is returned.
// The point the piece stands on has distance 0 and does not count.
int MapController::FindNearestCheckPointIndex() const {
  MapPoint* here = currentPoint();
  if (!here) return -1;
  float best = 0;
  bool found = false;
  for (const MapPoint* c : checkPoints) {
    const float d = here->position.y - c->position.y;
    if (d > 0 && (!found || d < best)) {
      best = d;
      found = true;
    }
  }
  if (!found) return -1;
  // Repeats the same subtraction, so the exact float comparison finds the value kept in best. At
  // equal heights the first in the list wins.
  for (std::size_t i = 0; i < checkPoints.size(); ++i)
    if (here->position.y - checkPoints[i]->position.y == best) return static_cast<int>(i);
  return -1;
}

void MapController::TeleportToNearestCheckPoint() {
  const int index = FindNearestCheckPointIndex();
  MapPoint* target = nullptr;
  if (index >= 0) {
    target = checkPoints[static_cast<std::size_t>(index)];
  } else {
    // No checkpoint lies lower: the portal throws the piece back to the start.
    log("No checkpoint lies below the portal; back to the start point");
    target = point(0);
  }
  if (!target) return;
  MovePlayerToNewLocation(target->position.x, target->position.y);
  // Unlike MovePlayerToPoint this does not save, so the caller has to store the new position.
  SetCurrentPoint(target);
  camera_->Follow(target->position.y);
}

// Makes the checkpoint and plays the effect but takes no payment; GoldenPinPopup does that in the
// PlayStep around this call. Without a current point nothing happens.
void MapController::UseGoldenPin() {
  MapPoint* p = currentPoint();
  if (!p) return;
  dice_->JumpInCurrentPlace(1, DiceController::kGoldenPinJumpDelay,
                            DiceController::kGoldenPinJumpPower);
  ItemManager::AddEventsItemsBalance(AssetIds::GoldenPinUsed, 1);
  if (engine::Node* n = p->node.get()) {
    // Removes an effect still on view, so there is one at a time.
    if (engine::Node* old = goldenPinEffect.get()) old->destroy();
    engine::Node& effect = ui::picture(*n, "GoldenPinEffect", "GoldenPin", {0.9f, 0.9f}, {0, 1.0f});
    goldenPinEffect = &effect;
    own(tweens().scale(effect, 1.3f, 0.4)).setLoops(4, engine::LoopMode::Yoyo);
    own(tweens().delay(kGoldenPinEffectSeconds)).onComplete([this] {
      if (engine::Node* e = goldenPinEffect.get()) e->destroy();
    });
  }
  // Passing true keeps the point's item or puzzle as it is; this call also saves the record.
  SetCheckPoint(*p, true);
}

void MapController::SetSecretItems() {
  PlayerInventory* inventory = PlayerInventory::refrence;
  if (!inventory || inventory->secretItemsID.empty()) return;
  // Looked up once, so the secret points without a condition yet share the same asset.
  const int asset = FindSecretItemID();
  // The catalogue's cached pictures are the online layer's; until it draws them the
  // point keeps its puzzle icon and remembers the asset it shows.
  for (auto& p : points)
    if (p->pointDetails.itemType == ItemType::SecretItem && p->condition() == Condition::None)
      p->secretAssetId = asset;
}

int MapController::FindSecretItemID() const {
  PlayerInventory* inventory = PlayerInventory::refrence;
  if (!inventory) return 0;
  int chosen = 0;
  for (int id : inventory->secretItemsID) {
    const auto secret = inventory->compositeData.find(id);
    // Ids missing from the composite data, or with an empty response, are skipped. The first
    // response's asset id is then itself a key for the members.
    if (secret == inventory->compositeData.end() || secret->second.response.empty()) continue;
    const int inner = secret->second.response.front().asset_id;
    const auto members = inventory->compositeData.find(inner);
    if (members == inventory->compositeData.end()) continue;
    for (const auto& m : members->second.response) {
      log("asset id " + std::to_string(m.asset_id) + " Percent " + std::to_string(m.pecnt));
      chosen = m.asset_id;
    }
  }
  return chosen;
}

void MapController::LoadPuzzleGame(MapPoint& p) { refs().levelManager->LoadPuzzleGame(p.loaded()); }

bool MapController::connectedToInternet() const {
  // Without a service manager the answer is false, as when offline.
  return ServiceManager::refrence && ServiceManager::refrence->connectedToInternet;
}

}  // namespace kalvor
