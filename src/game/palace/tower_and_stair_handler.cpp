/*
 * Turns the stored records into a stack of towers and runs the camera and the doors around it.
 * ShowStairs starts a routine that spawns the towers, waits, glides the camera to the current
 * stair and then lets the camera be held within bounds; HideStairs stops that and destroys the
 * towers. SpawnTowers rebuilds _towers and _stairs from scratch, and lookups, camera bounds and
 * door taps all work from these two lists. A touched door records its position before its map is
 * loaded. IncreaseCurrentStair advances the progress but leaves the looks of the shown stairs as
 * they are.
 */
#include "game/palace/tower_and_stair_handler.h"

#include <algorithm>
#include <string>

#include "engine/analytics.h"
#include "engine/loop/ease.h"
#include "engine/prefs_store.h"
#include "engine/scene/space.h"
#include "game/core/analytics_ids.h"
#include "game/core/handy_logger.h"
#include "game/core/level_manager.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/online/service_manager.h"
#include "game/records/item_manager.h"
#include "game/records/progress_data.h"
#include "game/shell/widgets.h"
#include "game/tutorial/tutorial_and_dialog_manager.h"

namespace kalvor {

namespace {

using engine::Vec2;

// Layout (world units, y up; the view is 10 units wide). A tower is drawn
// from its foot (botAnchor) to its top (topAnchor); stairs stand on its face.
constexpr float kTowerWidth = 9.2f;
constexpr float kTowerOverlap = 0.3f;  // hides the seam between stacked towers
constexpr Vec2 kPlateSize{3.0f, 0.75f};
constexpr Vec2 kPlatePosition{0, -0.95f};
constexpr Vec2 kShadowSize{2.6f, 0.55f};
constexpr Vec2 kShadowPosition{0, -0.35f};
constexpr Vec2 kDoorSize{1.3f, 1.75f};
constexpr Vec2 kPlayerSize{0.95f, 1.2f};
constexpr float kPlayerSide = 1.05f;  // beside the door, towards the tower's middle
constexpr Vec2 kPlayerOffsetY{0, -0.1f};
constexpr Vec2 kStarSize{0.5f, 0.5f};
constexpr float kStarGap = 0.55f;
constexpr Vec2 kStarsPosition{0, 1.15f};
constexpr Vec2 kPassedStarsPosition{0, -0.2f};  // where the door stood
constexpr Vec2 kCloudSize{3.6f, 2.4f};
constexpr Vec2 kCloudPosition{0, 0.1f};
constexpr float kCloudDrift = 0.25f;
constexpr double kCloudDriftSeconds = 2.5;
constexpr engine::Color kLockedDoorTint{0.45f, 0.45f, 0.55f, 1};
constexpr Vec2 kCrownSize{3.2f, 2.2f};
constexpr float kCrownAboveTop = 0.7f;
constexpr Vec2 kBackdropSize{engine::kWorldWidth, 18.0f};
// AddTower places the marks at (m - 1) times the gap, which centres exactly three; another count
// would push the row off centre.
constexpr int kMarks = 3;
constexpr int kVoteStairs[] = {8, 11, 15, 30};

void Log(std::string_view text) { HandyLogger::Reference().Log(text); }

}  // namespace

// Creates only the lasting nodes, the backdrop and an empty parent for the towers; the towers
// themselves come with ShowStairs. The camera, popups and dialogs are held by reference, so they
// must outlive this object.
TowerAndStairHandler::TowerAndStairHandler(ShellContext context, engine::Layer& stairsLayer,
                                           engine::Camera& camera, TowerDesigns designs,
                                           PopupManager& popups, TutorialAndDialogManager& dialogs)
    : Screen(context),
      camera_(camera),
      designs_(std::move(designs)),
      popups_(popups),
      dialogs_(dialogs),
      vote_(std::make_unique<UIVotePopup>(context, popups)),
      endStair_(dialogs) {
  engine::Node& root = addRoot(stairsLayer.root(), "Palace");
  backdrop_ = &ui::picture(root, "PalaceBackdrop", "PalaceBackdrop", kBackdropSize);
  towersRoot_ = &root.createChild("Towers");
  addLateUpdate([this](const engine::Time&) { FollowCamera(); });
}

TowerAndStairHandler::~TowerAndStairHandler() = default;

// The pointer leads into _stairs. Adding a tower sorts that list and hiding clears it, so look the
// stair up again rather than keep the pointer.
const TowerAndStairHandler::Stair* TowerAndStairHandler::stair(int stairNumber) const {
  for (const Stair& s : _stairs)
    if (s.stairNumber == stairNumber) return &s;
  return nullptr;
}

// ---- showing and hiding

void TowerAndStairHandler::ShowStairs() {
  Log("Setup Stairs and tower");
  // An earlier setup still in its waits would otherwise run on beside the new one, and move and
  // enable the camera at its own times.
  setup_.stop();
  setup_ = start(SetupTower());
}

// The glide starts 0.75 s after the spawn and cameraEnabled_ is set at 1.25 s, while the 0.7 s
// glide runs until about 1.45 s. That is why FollowCamera also checks that the move is over.
engine::Routine TowerAndStairHandler::SetupTower() {
  Log("Spawning towers");
  SpawnTowers();
  co_await engine::Wait{kSpawnToCameraSeconds};
  SetStairsCameraBound();
  co_await engine::Wait{kCameraToEnableSeconds};
  cameraEnabled_ = true;
}

void TowerAndStairHandler::HideStairs() {
  Log(std::string("Try To hide stairs => stair camera is enabled : ") +
      (cameraEnabled_ ? "True" : "False"));
  // Towers still being set up go too: a door touched before the camera
  // settled must not leave them behind.
  if (_towers.empty()) return;
  Log("Hiding stairs");
  // Stopped before the towers go, or the waiting routine would later move the camera and set
  // cameraEnabled_ with no towers left.
  setup_.stop();
  cameraMove_.kill();
  cameraEnabled_ = false;
  // The stair nodes are children of the tower nodes, so only the towers are destroyed by hand;
  // _stairs just drops its references.
  for (Tower& t : _towers)
    if (engine::Node* n = t.node.get()) n->destroy();
  _towers.clear();
  _stairs.clear();
}

void TowerAndStairHandler::SpawnTowers() {
  for (Tower& t : _towers)
    if (engine::Node* n = t.node.get()) n->destroy();
  _towers.clear();
  _stairs.clear();
  cameraEnabled_ = false;

  const std::vector<MapData> sorted = SortedMapEntries(ReadMapRecord(*services().prefs));
  // The stair number is worked out anew from the stored maps and replaces the one held in the live
  // progress.
  const int n = CurrentStairNumber(sorted);
  const int towerIndex = TowerIndexOfStair(n);
  ProgressData& progress = *refs().progressManager;
  progress.playerProgress.CurrentStairNumber = n;
  progress.playerProgress.CurrentTowerIndex = towerIndex;
  // Shows the tower below the current one, the current one and the next. Stair 12 is in tower 2,
  // so towers 1, 2 and 3 are built; stair 3 is in tower 0, so the range starts at 0 and covers 0,
  // 1 and 2.
  const int first = std::max(0, towerIndex - 1);
  for (int i = first; i < first + 3; ++i) AddTower(i);

  const PlayerProgress record = progress.playerProgress;
  // The looks wait until all towers are added, because AddTower sorts _stairs and so moves its
  // entries. ApplyLook needs the nodes that AddTower made.
  for (Stair& s : _stairs) ApplyLook(s, LookOfStair(s.stairNumber, n, record, sorted), record);

  ComputeBounds();
  // The camera starts at the lower bound, so the bounds must be computed first;
  // SetStairsCameraBound later glides it up from here.
  camera_.setPosition({0, botBound});
  CheckStairNumberForVotePopup();
}

void TowerAndStairHandler::AddTower(int towerIndex) {
  // An index outside the designs is skipped, so SpawnTowers need not know where the palace ends.
  // With four towers and the player in tower 3, it asks for 2, 3 and 4 and gets two.
  if (towerIndex < 0 || towerIndex >= static_cast<int>(designs_.towers.size())) return;
  Log("Add Tower");
  const TowerDesign& design = designs_.towers[static_cast<std::size_t>(towerIndex)];
  engine::Node& node = towersRoot_->createChild("Tower_" + std::to_string(towerIndex));
  // Stacked: the new tower's foot sits on the previous tower's top.
  float y = -design.botAnchor;
  if (!_towers.empty()) {
    // Only the x is taken over from the previous tower; the y of 0 is replaced just below.
    const Tower& previous = _towers.back();
    node.setPosition({previous.node->position().x, 0});
    // The previous top is already a world height, while design.botAnchor is relative to the new
    // node. With a previous top of 20 and a foot at -8, y is 28 and the foot lands at 28 - 8 = 20.
    // The first tower's foot lands at 0.
    y = previous.topAnchor - design.botAnchor;
  }
  node.setPosition({node.position().x, y});
  // The overlap is shared by both ends. A tower from 0 to 20 gets a body 20.3 high centred on 10,
  // so it reaches from -0.15 to 20.15.
  const float height = design.topAnchor - design.botAnchor + kTowerOverlap;
  ui::picture(node, "TowerBody", design.sprite, {kTowerWidth, height},
              {0, (design.botAnchor + design.topAnchor) / 2});
  // Only the last tower of the designs carries the crown, not simply the topmost one on show.
  if (towerIndex + 1 == static_cast<int>(designs_.towers.size())) {
    engine::Node& crown = ui::button(node, "FinalTowerButton", "TowerCrown", kCrownSize,
                                     {0, design.topAnchor + kCrownAboveTop});
    onTap(crown, [this](const engine::PointerEventData&) { endStair_.OnFinalTowerTouched(); });
  }
  for (std::size_t i = 0; i < design.stairs.size(); ++i) {
    const StairDesign& sd = design.stairs[i];
    Stair s;
    s.stairNumber = sd.stairNumber;
    s.index = static_cast<int>(i);
    s.towerNumber = design.towerNumber;
    engine::Node& st = node.createChild("Stair_" + std::to_string(sd.stairNumber));
    st.setPosition({sd.x, sd.y});
    s.node = &st;
    s.shadow = &ui::picture(st, "Shadow", "StairShadow", kShadowSize, kShadowPosition);
    // The shadow, player, stars and cloud all start hidden. ApplyLook turns on the ones its look
    // needs and does not hide those of another look, so it expects a freshly built stair.
    s.shadow->setActive(false);
    ui::picture(st, "Plate", "StairPlate", kPlateSize, kPlatePosition);
    engine::Node& door =
        ui::picture(st, "Door_" + std::to_string(sd.stairNumber), "StairDoor", kDoorSize);
    door.setTag("Door");
    door.setHitShape(engine::HitShape::rectangle());
    // The tap handler keeps the number, not the stair, because s is moved into _stairs and sorted
    // there. OnDoorTouched looks it up again.
    const int number = sd.stairNumber;
    onTap(door, [this, number](const engine::PointerEventData&) { OnDoorTouched(number); });
    s.door = &door;
    // A stair at x 2 has the player at -1.05, on its left; a stair at x 0 or less has the player
    // on its right.
    const float side = sd.x > 0 ? -kPlayerSide : kPlayerSide;
    s.player =
        &ui::picture(st, "Player", "PlayerPiece", kPlayerSize, Vec2{side, 0} + kPlayerOffsetY);
    s.player->setActive(false);
    engine::Node& stars = st.createChild("Stars");
    stars.setPosition(kStarsPosition);
    // The marks stand at x -0.55, 0 and 0.55, with the middle one raised by 0.12. ApplyLook finds
    // them again by child index, so nothing else may be put before them.
    for (int m = 0; m < kMarks; ++m)
      ui::picture(stars, "StarMark_" + std::to_string(m), "StarMark_Off", kStarSize,
                  {(m - 1) * kStarGap, m == 1 ? 0.12f : 0});
    stars.setActive(false);
    s.stars = &stars;
    s.cloud = &ui::picture(st, "Cloud", "CloudCover", kCloudSize, kCloudPosition);
    s.cloud->setActive(false);
    _stairs.push_back(std::move(s));
  }
  Tower tower;
  tower.towerIndex = towerIndex;
  tower.node = &node;
  // Stored as world heights, unlike the anchors of the design: the next AddTower stacks on
  // topAnchor and ComputeBounds reads both ends.
  tower.botAnchor = y + design.botAnchor;
  tower.topAnchor = y + design.topAnchor;
  _towers.push_back(tower);
  std::sort(_stairs.begin(), _stairs.end(),
            [](const Stair& a, const Stair& b) { return a.stairNumber < b.stairNumber; });
  totalStairsInCurrentTower = static_cast<int>(_stairs.size());
}

void TowerAndStairHandler::ApplyLook(Stair& s, StairLook look, const PlayerProgress& progress) {
  s.look = look;
  engine::Node& door = *s.door.get();
  switch (look) {
    case StairLook::Passed: {
      door.setActive(false);
      door.clearHitShape();
      s.shadow->setActive(true);
      Log("Stair number " + std::to_string(s.stairNumber) + " is passed");
      // The counts come from the stairs record, not from the map record. Without an entry both
      // stay 0 and all marks are lit.
      int claimed = 0, total = 0;
      for (const auto& e : progress.StairsProgressDatas)
        if (e.StairNumber == s.stairNumber) {
          claimed = e.ClaimedStar;
          total = e.TotalStar;
        }
      // Three marks lit in proportion to the stair's claimed stars (all three when it
      // has none to count).
      int lit = kMarks;
      // The division rounds down, so three marks appear only for a full count: 5 of 9 gives 15 / 9
      // = 1 and 8 of 9 gives 24 / 9 = 2. The check on total also prevents a division by zero.
      if (total > 0 && claimed < total) lit = (claimed * kMarks) / total;
      s.stars->setActive(true);
      s.stars->setPosition(kPassedStarsPosition);
      for (int m = 0; m < kMarks; ++m)
        if (engine::Node* mark = s.stars->child(m))
          mark->setSprite(m < lit ? "StarMark_On" : "StarMark_Off", kStarSize);
      break;
    }
    case StairLook::Current:
      door.setHitShape(engine::HitShape::rectangle());
      s.player->setActive(true);
      // The target is an absolute local height, so the current y is added: the piece bobs between
      // -0.1 and 0.05 without end.
      own(tweens().moveLocalY(*s.player.get(), s.player->position().y + 0.15f, 0.5))
          .setEase(engine::Ease::InOutSine)
          .setLoops(-1, engine::LoopMode::Yoyo);
      break;
    case StairLook::Locked: {
      // Removing the hit shape is what keeps the player out, not the tint or the cloud:
      // OnDoorTouched does not look at the stair's look.
      door.clearHitShape();
      door.setColor(kLockedDoorTint);
      engine::Node& cloud = *s.cloud.get();
      cloud.setActive(true);
      own(tweens().moveLocalX(cloud, kCloudPosition.x + kCloudDrift, kCloudDriftSeconds))
          .setEase(engine::Ease::InOutSine)
          .setLoops(-1, engine::LoopMode::Yoyo);
      break;
    }
    case StairLook::AsDesigned:
      // A shut door beyond the current stair: seen, not entered.
      door.clearHitShape();
      door.setColor(kLockedDoorTint);
      break;
  }
}

// ---- camera

void TowerAndStairHandler::ComputeBounds() {
  if (_towers.empty()) {
    botBound = topBound = 0;
    return;
  }
  botBound = _towers.front().botAnchor + kCameraAboveFirstTower;
  // The upper bound may not fall below the lower one, as std::clamp needs them in order. A single
  // tower from 0 to 10 gives 6 and 10 - 6 = 4, so both become 6 and the camera stays still.
  topBound = std::max(botBound, _towers.back().topAnchor - kCameraBelowLastTop);
}

const TowerAndStairHandler::Stair* TowerAndStairHandler::GetCurrentStairTransform() const {
  const ProgressData& progress = *refs().progressManager;
  // Read from the live progress at each call, so after IncreaseCurrentStair this is already the
  // next stair, which may not be among those shown; the result is null then.
  const int n = progress.playerProgress.CurrentStairNumber;
  return stair(n);
}

void TowerAndStairHandler::SetStairsCameraBound() {
  ComputeBounds();
  const Stair* current = GetCurrentStairTransform();
  // When the current stair is not shown, the height of 1 is clamped to the lower bound, so the
  // camera rests at the bottom.
  const float height = current && current->node ? current->node->worldPosition().y : 1.f;
  cameraMove_.kill();
  cameraMove_ = own(tweens().move(camera_.node(), {0, std::clamp(height, botBound, topBound)},
                                  kCameraMoveSeconds))
                    .setEase(engine::Ease::OutQuad);
  // This tutorial phase gets a second glide to the current stair, one second after this one
  // begins.
  if (dialogs_.IsPhase(TutorialPhase::Stairs_01)) start(CameraAgain());
}

engine::Routine TowerAndStairHandler::CameraAgain() {
  co_await engine::Wait{kTutorialCameraAgainSeconds};
  const Stair* current = GetCurrentStairTransform();
  // The towers may have been hidden during the wait, and this routine is not stopped by
  // HideStairs. No stair is found then, and the camera is left alone.
  if (!current || !current->node) co_return;
  cameraMove_.kill();
  cameraMove_ = own(tweens().move(
      camera_.node(), {0, std::clamp(current->node->worldPosition().y, botBound, topBound)},
      kCameraMoveSeconds));
}

void TowerAndStairHandler::FollowCamera() {
  if (_towers.empty()) return;
  // The player does not drag this camera; it only keeps inside the palace.
  if (cameraEnabled_ && !cameraMove_.active()) {
    const Vec2 p = camera_.position();
    camera_.setPosition({0, std::clamp(p.y, botBound, topBound)});
  }
  // Done even while the camera is not yet enabled, so that the backdrop stays behind the view
  // during the glide too.
  if (engine::Node* b = backdrop_.get()) b->setPosition(camera_.position());
}

// ---- progress

bool TowerAndStairHandler::PositionOfStair(int stairNumber, int& towerIndex,
                                           int& stairIndex) const {
  // Gives the place in the design list, counted from 0, of the first match. On false the two
  // outputs are left untouched, so the caller sets them beforehand.
  for (std::size_t t = 0; t < designs_.towers.size(); ++t) {
    const auto& stairs = designs_.towers[t].stairs;
    for (std::size_t i = 0; i < stairs.size(); ++i)
      if (stairs[i].stairNumber == stairNumber) {
        towerIndex = static_cast<int>(t);
        stairIndex = static_cast<int>(i);
        return true;
      }
  }
  return false;
}

void TowerAndStairHandler::IncreaseCurrentStair() {
  ProgressData& progress = *refs().progressManager;
  PlayerProgress& p = progress.playerProgress;
  Log("============> Increasing Stair Index <==============");
  // Reported before the number is raised, so the event names the stair just finished.
  services().analytics->designEvent("Finished_Maps:" + AnalyticsIds::Number(p.CurrentStairNumber),
                                    std::nullopt);
  ++p.CurrentStairNumber;
  // The position comes from the designs, so the stair index always counts
  // inside the tower that holds the stair (tower 0 has four).
  int tower = 0, index = 0;
  // With four stairs in tower 0, going from stair 4 to 5 gives tower 1 and index 0.
  if (PositionOfStair(p.CurrentStairNumber, tower, index)) {
    if (tower != p.CurrentTowerIndex)
      Log("Increasing Tower Index .....................................");
    p.CurrentTowerIndex = tower;
    p.CurrentStairIndex = index;
  } else {
    // Past the last designed stair the tower stays the same and only the index counts on; the
    // stair number has already been raised above.
    ++p.CurrentStairIndex;
    Log("Last puzzle solved, there is no level to solve, wait fot update please");
  }
  // Comes before the upload so that the snapshot is taken with the new position in place. Without
  // an online service the upload is skipped.
  progress.SetTowerAndStairIndex();
  // A recovery brings the game back as it is now, not as the session began.
  if (ServiceManager* online = ServiceManager::refrence) online->UploadSnapshot("stair won");
}

// Brings the star counts into line with the stored maps. A map with 4 of 6 stars adds 4 to the
// sum; its stair entry is lowered from 5 to 4, but an entry of 3 is not raised.
void TowerAndStairHandler::CorrectPlayerStars() {
  ProgressData& progress = *refs().progressManager;
  const MapsAndTowersData record = ReadMapRecord(*services().prefs);
  int sum = 0;
  for (const MapData& m : record.MapData) {
    sum += std::min(m.claimedStars, m.maxStars);
    for (auto& e : progress.playerProgress.StairsProgressDatas)
      if (e.StairNumber == m.mapId && e.ClaimedStar > m.claimedStars)
        e.ClaimedStar = m.claimedStars;
  }
  progress.SaveStairsProgress();
  ItemManager::CorrectAmountOfStars(sum);
}

void TowerAndStairHandler::CheckStairNumberForVotePopup() {
  // A missing value reads as 0, not voted. Since each spawn runs this check, the prompt returns at
  // a listed stair until the stored value is 1.
  if (services().prefs->getInt(TagsAndPrefs::ThePlayerVoted, 0) == 1) return;
  const ProgressData& progress = *refs().progressManager;
  const int n = progress.playerProgress.CurrentStairNumber;
  if (std::find(std::begin(kVoteStairs), std::end(kVoteStairs), n) != std::end(kVoteStairs))
    vote_->ShowVotePopup();
}

// ---- the door

void TowerAndStairHandler::OnDoorTouched(int stairNumber) {
  LevelManager& lm = *refs().levelManager;
  // A touch counts only while the stairs are fully loaded and no popup or dialog is open;
  // otherwise it is dropped, not kept for later.
  if (lm.loadingState() != LoadingState::StairsLoaded) return;
  if (popups_.IsAnyPopupActive() || dialogs_.dialogBox().open()) return;
  const Stair* s = stair(stairNumber);
  if (!s) return;
  // The map index is the stair number less one. With 30 maps, door 30 gives 29 and opens, while
  // door 31 gives 30 and shows the last stair dialog instead.
  if (stairNumber - 1 >= refs().mapController->GetMapsCount()) {
    endStair_.ShowLastStairDialog();
    return;
  }
  // Set before the map is loaded, so that the progress names the touched door and not an earlier
  // one. towerNumber counts from 1 and the stored index from 0, hence the minus one.
  refs().progressManager->SetTowerAndStairIndex(s->towerNumber - 1, s->index, s->stairNumber);
  lm.LoadMapScene();
  // The tutorial hears only of doors that lead to a map; the early returns above, the last stair
  // dialog included, do not report a touch.
  dialogs_.Tell(tutorial::DoorTouched{stairNumber});
}

}  // namespace kalvor
