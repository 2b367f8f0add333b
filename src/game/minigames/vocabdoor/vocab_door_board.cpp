/*
 * Builds the VocabDoor scene, feeds pointer events to the drag manager and the hints, and animates
 * what they and the controller report back through the view calls. Construction follows a fixed
 * order: the parts are connected, the scene is built, the words are dealt, and then the tiles are
 * made from the dealt slots. Input waits for ready_, which SlideIn sets after the last tile has
 * arrived. The rules' state lives in the controller, and the tile nodes follow it through
 * putInSlot. A win comes back through Won, which reports it, finishes the board and moves the
 * player's stair on.
 */
#include "game/minigames/vocabdoor/vocab_door_board.h"

#include <algorithm>

#include "engine/analytics.h"
#include "engine/random.h"
#include "engine/utf8.h"
#include "game/core/analytics_ids.h"
#include "game/core/flow_interfaces.h"
#include "game/core/handy_logger.h"
#include "game/core/level_manager.h"
#include "game/core/randomizer.h"
#include "game/core/references_manager.h"
#include "game/core/tags_and_prefs.h"
#include "game/minigames/vocabdoor/vocab_door_layout.h"
#include "game/records/asset_finder.h"
#include "game/records/item_manager.h"
#include "game/shell/popup_manager.h"
#include "game/shell/sound_manager.h"
#include "game/shell/widgets.h"
#include "game/tutorial/tutorial_hooks.h"

namespace kalvor {

namespace {

using engine::Vec2;
namespace layout = VocabDoorLayout;

// Layout (canvas units, y up); the windows and slots are VocabDoorLayout's.
constexpr engine::Color kBackground{0x10 / 255.f, 0x24 / 255.f, 0x5A / 255.f, 1};
// Each leaf is 540 wide and set 270 to its side of the centre, so the closed pair spans 1080 and
// meets in the middle.
constexpr Vec2 kDoorHalfSize{540, 1920};
// A leaf centred 700 from the middle has its inner edge at 430, so the open doors leave a gap of
// 860.
constexpr float kDoorsOpenX = 700;
constexpr double kDoorsOpenSeconds = 1.5;
// WinSequence takes this delay off its last wait, so changing it does not move the victory popup.
constexpr double kSecondButtonDelay = 0.45;
constexpr float kHoverShift = 20;
constexpr double kIdleLightSeconds = 1.2;
constexpr Vec2 kMachineSize{880, 1180};
constexpr Vec2 kMachinePosition{layout::kWindowsCentre.x, 990};
constexpr Vec2 kGlassSize{layout::kWindowWidth, 620};
constexpr Vec2 kHeaderSize{layout::kWindowWidth, 150};
constexpr float kHeaderFontSize = 30;
constexpr float kTileFontSize = 40;
// A word of more letters (two words, e.g. «قرمه سبزی») takes a smaller size to fit its tile.
constexpr float kLongWordFontSize = 35;
// Counted in letters, not bytes, as a Persian letter takes two bytes in UTF-8. Seven letters keep
// the normal size, eight get the smaller one.
constexpr std::size_t kLongWordLetters = 7;
constexpr float kLightsY = -345;
constexpr float kLightsGap = 60;
constexpr Vec2 kHintButtonSize{440, 170};
constexpr Vec2 kRelativeHintPosition{770, 210};
constexpr Vec2 kClueHintPosition{310, 210};
constexpr float kHintFontSize = 34;
constexpr Vec2 kVizierSize{220, 290};
constexpr Vec2 kVizierPosition{130, 1620};
constexpr double kVizierStepSeconds = 1.25;
constexpr float kVizierSink = 300;
constexpr float kVizierBob = 14;
constexpr Vec2 kBehindGlowSize{900, 900};
constexpr Vec2 kNoLevelPosition{540, 960};
constexpr float kSlideFromBelow = 220;
constexpr float kDropAwayY = -1000;
constexpr double kDropAwaySeconds = 1;
constexpr float kSolvedShake = 12;  // a visible tremble of the window
constexpr engine::Color kSolvedGreen{0x3F / 255.f, 0xBF / 255.f, 0x5A / 255.f, 1};
constexpr engine::Color kLockedGlass{0.55f, 0.55f, 0.6f, 1};
constexpr engine::Color kNamedHeader{0.7f, 1, 0.85f, 1};
constexpr engine::Color kHintBackOff{1, 1, 1, 0};
constexpr engine::Color kHintBackOn{0, 1, 0, 0.55f};

// The vizier's waypoints about the scene, visited 1.25 s apart.
constexpr std::array<Vec2, 4> kVizierWaypoints{{{130, 1620}, {950, 1640}, {960, 420}, {120, 430}}};

constexpr std::string_view kRelativeHintText = "دو واژهٔ هم‌دسته\n۱۲۵ سکه";
constexpr std::string_view kClueHintText = "نام یک دسته\n۵۰۰ سکه";
constexpr std::string_view kUnnamedHeader = "؟";
constexpr std::string_view kNoLevelText =
    "واژه‌های این درب پیدا نشد؛ با دکمهٔ بازگشت به نقشه "
    "برگردید.";

// Swing of a solved window before it drops away: angles and seconds.
constexpr std::array<std::pair<float, double>, 5> kSwing{
    {{18, 0.3}, {6, 0.2}, {14, 0.15}, {12, 0.15}, {10, 0.1}}};

std::string levelIds(const LoadedPoint& point, std::string_view between) {
  // Joins level number and level id around the given separator: the hints use _Id_, the
  // progression events _DoorId_. A point without details gives an empty string.
  if (!point.pointDetails) return {};
  return "Level_" + AnalyticsIds::Number(point.pointDetails->levelNumber) + std::string(between) +
         AnalyticsIds::Number(point.pointDetails->levelId);
}

// The hints pay from the coin balance; short of coins they open the offer.
Hints_Vocab::Setup hintPurse(std::function<void()> showCoinRefill, engine::Analytics& analytics) {
  Hints_Vocab::Setup setup;
  // Shared by copy between pay and showCoinNotice, so a purchase refused for lack of coins and a
  // tap during the clue's cooldown lead to the same offer.
  auto notice = [show = std::move(showCoinRefill)] {
    if (show)
      show();
    else
      HandyLogger::Reference().Log("VocabDoor: no coin offer to show", "red");
  };
  setup.coins = [] {
    const auto* coin = AssetFinder::FindPlayerItemByName(TagsAndPrefs::Coin);
    // Without a coin record the balance reads as 0, which counts as short of coins.
    return coin ? coin->Quantity : 0;
  };
  setup.pay = [notice](int price) { return ItemManager::PayOrNotice(price, "VocabDoor", notice); };
  setup.showCoinNotice = notice;
  // Holds a reference, so the analytics service has to outlive the hints.
  setup.designEvent = [&analytics](std::string_view id) { analytics.designEvent(id); };
  setup.playHintCategory = [] { refs().soundManager->PlayVocabDoorHintCategorySound(); };
  setup.playHintCategoryEnd = [] { refs().soundManager->PlayVocabDoorHintCategoryEndSound(); };
  setup.playHintPlace = [] { refs().soundManager->PlayVocabDoorHintPlaceSound(); };
  return setup;
}

}  // namespace

BoardBuilder VocabDoorBoard::Builder(Setup setup) {
  // The setup is kept by value and copied again for each board, so the constructor can move out of
  // its own copy and the builder can be used again.
  return [setup](ShellContext context, engine::Node& layerRoot,
                 LoadedPoint point) -> std::unique_ptr<MiniGameBoard> {
    return std::make_unique<VocabDoorBoard>(context, layerRoot, point, setup);
  };
}

// The hints bind to the controller's window states and the controller to the loader, so those
// members have to be constructed in that order. Without sets the loader starts with an empty list.
VocabDoorBoard::VocabDoorBoard(ShellContext context, engine::Node& layerRoot, LoadedPoint point,
                               Setup setup)
    : MiniGameBoard(context),
      loader(setup.sets ? *setup.sets : std::vector<VocabDoor>{}),
      controller(loader),
      dragAndDrop(controller, context.loop, owner()),
      hints(controller, context.loop, owner(),
            hintPurse(setup.showCoinRefill, *context.services.analytics)),
      details(point),
      showCoinRefill_(std::move(setup.showCoinRefill)) {
  loader.randomVocabulary = setup.randomVocabulary;
  // Until these calls the parts report to VocabDoorView::None(), and solves have no hints to
  // unlock. They must be connected before any word can be moved.
  controller.setView(*this);
  controller.setHints(&hints);
  dragAndDrop.setView(*this);
  hints.setView(*this);
  hints.setLevelIds(levelIds(details, "_Id_"));
  root_ = &addRoot(layerRoot, "VocabDoorBoard");
  buildScene();
  // isSet is tested first because deal reads the point's details. On failure ready_ stays false,
  // so the hint buttons on the scene do nothing.
  if (!details.isSet() || !deal()) {
    showNoLevel();
    return;
  }
  buildTiles();
  reportStart();
  sound().PlayVocabDoorStartMachineSound();
  start(SlideIn());
  start(VizierPath());
  start(IdleLights());
}

VocabDoorBoard::~VocabDoorBoard() = default;

SoundManager& VocabDoorBoard::sound() const { return *refs().soundManager; }

engine::Node* VocabDoorBoard::tileNode(int tile) const {
  // Gives null for an index out of range as well as for a node that is gone; the callers that can
  // run late test for it.
  if (tile < 0 || tile >= VocabLoader::kWords) return nullptr;
  return tiles_[static_cast<std::size_t>(tile)].get();
}

engine::Node* VocabDoorBoard::windowNode(int window) const {
  if (window < 0 || window >= VocabLoader::kWindows) return nullptr;
  return windows_[static_cast<std::size_t>(window)].root.get();
}

engine::Node* VocabDoorBoard::headerText(int window) const {
  if (window < 0 || window >= VocabLoader::kWindows) return nullptr;
  return windows_[static_cast<std::size_t>(window)].headerText.get();
}

const LetterTileStyle& VocabDoorBoard::TileLook() {
  // The letter scale is font size over tile height, matching the tile height that buildTiles
  // passes to Dress. Highlight marks a tapped word, correct a solved one and revealed a hinted
  // one.
  static const LetterTileStyle look{.sprite = "VdTile",
                                    .letterScale = kTileFontSize / layout::kTileSize.y,
                                    .letter = ui::kInk,
                                    .plain = engine::Color::white(),
                                    .highlight = kTapGrey,
                                    .correct = kSolvedGreen,
                                    .revealed = kHintGreen};
  return look;
}

// ---- building

void VocabDoorBoard::buildScene() {
  engine::Node& r = root();
  engine::Node& area = ui::screenFill(r, "VdDropArea", kBackground, true);
  // A word dropped anywhere but on a word goes back where it was picked up.
  onDrag(area, {.drop = [this](const engine::PointerEventData&) { dragAndDrop.DropOutside(); }});
  dropArea_ = &area;
  ui::picture(r, "VdBehindDoors", "LightGlow", kBehindGlowSize, {540, 960});
  engine::Node& doors = r.createChild("VdDoors");
  doors.setPosition({540, 960});
  doors_ = &doors;
  doorLeft_ =
      &ui::picture(doors, "VdDoorLeft", "Door_Left", kDoorHalfSize, {-kDoorHalfSize.x / 2, 0});
  doorRight_ =
      &ui::picture(doors, "VdDoorRight", "Door_Right", kDoorHalfSize, {kDoorHalfSize.x / 2, 0});
  machine_ = &ui::picture(r, "VdMachine", "VdMachine", kMachineSize, kMachinePosition);
  windowsHolder_ = &r.createChild("VdWindows");
  for (int w = 0; w < VocabLoader::kWindows; ++w) buildWindow(w);

  ui::LabelStyle hintStyle{kHintFontSize, ui::kWhite, 400, true, engine::TextAlign::Center};
  auto& relative = ui::button(r, "VdRelativeHint", "VpHintButton_Letter", kHintButtonSize,
                              kRelativeHintPosition, kRelativeHintText, hintStyle);
  onTap(relative, [this](const engine::PointerEventData&) {
    // Taps during the slide-in are dropped, because the words are not yet in place.
    if (ready_) hints.ShowRelativeVocabs();
  });
  relativeButton_ = &relative;
  markForHover(relative);
  auto& clue = ui::button(r, "VdClueHint", "VpHintButton_Word", kHintButtonSize, kClueHintPosition,
                          kClueHintText, hintStyle);
  onTap(clue, [this](const engine::PointerEventData&) {
    if (!ready_) return;
    // The tutorial's clue takes no coins and starts no cooldown, and the tutorial is told so that
    // it can go on.
    if (TutorialPhaseIs(TutorialPhase::Door)) {
      hints.ShowClueForTutorial();
      TellTutorial(tutorial::DoorClueShown{});
    } else
      hints.ShowClue();
  });
  clueButton_ = &clue;
  markForHover(clue);
  vizier_ = &ui::picture(r, "VdVizier", "Speaker_Minister_Happy", kVizierSize, kVizierPosition);
  // Created last, so that a word moved into it is drawn above the windows, the buttons and the
  // vizier.
  dragLayer_ = &r.createChild("VdDragLayer");
}

void VocabDoorBoard::buildWindow(int w) {
  Window& window = windows_[static_cast<std::size_t>(w)];
  engine::Node& root = windowsHolder_->createChild("VdWindow" + std::to_string(w));
  root.setPosition(layout::WindowPosition(w));
  window.root = &root;
  window.glass = &ui::picture(root, "Glass", "VdWindow", kGlassSize);
  engine::Node& back = ui::picture(root, "HintBack", "VdWindowGlow", kGlassSize);
  // Starts with alpha 0; WindowBlinked fades it in and out again.
  back.setColor(kHintBackOff);
  window.hintBack = &back;
  engine::Node& header =
      ui::picture(root, "Header", "VdHeader", kHeaderSize, {0, layout::kHeaderAbove});
  window.header = &header;
  window.headerText =
      &ui::label(header, "HeaderText", kUnnamedHeader, {0, -4},
                 {kHeaderFontSize, ui::kInk, kHeaderSize.x - 24, true, engine::TextAlign::Center});
  // Gives three lamps, at x -60, 0 and 60, named Light0 to Light2.
  for (int i = -1; i <= 1; ++i) {
    engine::Node& lamp = root.createChild("Light" + std::to_string(i + 1));
    lamp.setPosition({static_cast<float>(i) * kLightsGap, kLightsY});
    // The component belongs to the lamp node and the list keeps a plain pointer, so the lamps must
    // stay for as long as the light routines use them.
    window.lights.push_back(&lamp.addComponent<AnimatedLights>(
        tweens(), lightSet_, LightType::FrontLightSmall,
        static_cast<LightColor>(Randomizer::GetRandomInt(0, 2)), true));
  }
}

bool VocabDoorBoard::deal() {
  // Comes before the loading, since it empties the clue list that is filled below once the loader
  // has its categories.
  hints.ResetHints();
  const bool tutorial = TutorialPhaseIs(TutorialPhase::Door);
  const bool ok =
      tutorial ? loader.InitialTutorialLevel() : loader.InitialLevel(details.pointDetails->levelId);
  if (!ok) return false;
  hints.clue = loader.CategoryNames();
  // Needs the loader's dealt slots, and buildTiles in turn needs the windows and texts set here.
  controller.PlaceTiles();
  dealt_ = true;
  if (tutorial) TellTutorial(tutorial::DoorWordsDealt{});
  return true;
}

void VocabDoorBoard::showNoLevel() {
  HandyLogger::Reference().Log("VocabDoor: the door has no words to deal at this point");
  ui::label(root(), "VdNoLevel", kNoLevelText, kNoLevelPosition,
            {48, ui::kIvory, 900, false, engine::TextAlign::Center});
  // The empty windows are hidden, leaving the message over the doors and the machine.
  if (engine::Node* n = windowsHolder_.get()) n->setActive(false);
}

void VocabDoorBoard::buildTiles() {
  for (int k = 0; k < VocabLoader::kWords; ++k) {
    const VocabTile& t = controller.tiles[static_cast<std::size_t>(k)];
    // The tile is a child of its window, so it moves with the window when that shakes and falls.
    engine::Node& parent = *windows_[static_cast<std::size_t>(t.window)].root.get();
    engine::Node& tile = parent.createChild("VdTile" + std::to_string(k));
    LetterTile::Dress(tile, t.text, layout::kTileSize.y, TileLook());
    // A word needs a wide tile.
    tile.setSprite(std::string(TileLook().sprite), layout::kTileSize);
    if (engine::utf8::letterTexts(t.text).size() > kLongWordLetters)
      if (engine::Node* word = tile.findByName("Letter"))
        if (auto* text = word->text()) text->fontSize = kLongWordFontSize;
    tile.setHitShape(engine::HitShape::rectangle(layout::kTileSize));
    tiles_[static_cast<std::size_t>(k)] = &tile;
    // SlotPosition is in canvas units; taking off the window's position gives the place within the
    // window node.
    const Vec2 slot = layout::SlotPosition(t.window, t.slot) - layout::WindowPosition(t.window);
    // Starts 220 below its slot and transparent; SlideIn brings it up and fades it in.
    tile.setPosition({slot.x, slot.y - kSlideFromBelow});
    tile.setAlpha(0);
    wireTile(k);
  }
}

void VocabDoorBoard::wireTile(int k) {
  engine::Node& tile = *tiles_[static_cast<std::size_t>(k)].get();
  onDrag(tile, {.begin =
                    [this, k](const engine::PointerEventData&) {
                      if (ready_) dragAndDrop.BeginDrag(k);
                    },
                .drag =
                    [this, k](const engine::PointerEventData& e) {
                      // A drag the manager refused, or one whose word has already been dropped,
                      // must not pull the tile after the pointer.
                      if (!dragAndDrop.VocabSelected || dragAndDrop.selectedItem != k) return;
                      if (engine::Node* n = tileNode(k)) n->setWorldPosition(e.spacePosition);
                    },
                .end =
                    [this, k](const engine::PointerEventData&) {
                      // If a tile took the drop, VocabSelected is already false and the word keeps
                      // its new slot. If nothing took it, the test below sends it back. Settling
                      // comes last, as it undoes the lift whichever way the drag ended.
                      dragAndDrop.EndDrag(k);
                      // Released over nothing that takes a drop: the word goes back.
                      if (dragAndDrop.VocabSelected && dragAndDrop.selectedItem == k)
                        dragAndDrop.DropOutside();
                      settle(k);
                    },
                .drop = [this, k](const engine::PointerEventData&) { dragAndDrop.DropOn(k); }});
  onTap(tile, [this, k](const engine::PointerEventData&) {
    if (ready_) dragAndDrop.Tap(k);
  });
}

void VocabDoorBoard::reportStart() {
  // The event reads the point's information, which an unset point does not have.
  if (!details.isSet()) return;
  services().analytics->progressionEvent(engine::ProgressionStatus::Start, "Map",
                                         AnalyticsIds::Number(details.pointInformation->mapId),
                                         levelIds(details, "_DoorId_"));
}

engine::Routine VocabDoorBoard::SlideIn() {
  co_await engine::Wait{kSlideInDelay};
  // Row by row from the bottom, the windows in order.
  for (int slot = VocabLoader::kSlots - 1; slot >= 0; --slot) {
    for (int w = 0; w < VocabLoader::kWindows; ++w) {
      // The tiles are still where they were dealt, since input is closed until the end of this
      // routine.
      if (VocabTile* t = controller.TileAt(w, slot)) {
        engine::Node& n = *tileNode(t->id);
        const Vec2 to = layout::SlotPosition(w, slot) - layout::WindowPosition(w);
        own(tweens().moveLocal(n, to, kSlideInSeconds).setEase(engine::Ease::OutQuad));
        own(tweens().fade(n, 1, kSlideInSeconds));
      }
      // A random pause makes the arrival uneven. Sixteen slots at 0.05 to 0.1 s each take between
      // 0.8 and 1.6 s in all.
      co_await engine::Wait{0.05 + 0.05 * services().random->unit()};
    }
  }
  // The last tile has just started to move, so its full slide is waited out before input opens.
  co_await engine::Wait{kSlideInSeconds};
  ready_ = true;
}

void VocabDoorBoard::markForHover(engine::Node& node) {
  // Under a mouse pointer the button leans out a little.
  const float restX = node.position().x;
  // The resting x is taken once and both handlers move to a fixed place from it, so quick passes
  // of the pointer do not add up to a drift. The reference is tested in case the button is gone.
  const engine::NodeRef ref(&node);
  node.onEnter([this, ref, restX](const engine::PointerEventData&) {
    if (engine::Node* n = ref.get()) own(tweens().moveLocalX(*n, restX + kHoverShift, 0.5));
  });
  node.onExit([this, ref, restX](const engine::PointerEventData&) {
    if (engine::Node* n = ref.get()) own(tweens().moveLocalX(*n, restX, 0.5));
  });
  // The handlers capture this board, so they are tied to its owner.
  node.setHandlerOwner(owner());
}

engine::Routine VocabDoorBoard::IdleLights() {
  // Unsolved windows' lights wander between red and blue; solved ones stay green.
  while (!controller.won()) {
    // The wait comes first, so the colours picked in buildWindow last one full interval before
    // they change.
    co_await engine::Wait{kIdleLightSeconds};
    for (int w = 0; w < VocabLoader::kWindows; ++w) {
      if (controller.columnStates[static_cast<std::size_t>(w)].state ==
          ColumnState_Vocab::State::Solved)
        continue;
      for (AnimatedLights* light : windows_[static_cast<std::size_t>(w)].lights)
        light->ChangeLightColor(Randomizer::GetRandomInt(0, 2), 0.3f);
    }
  }
}

engine::Routine VocabDoorBoard::VizierPath() {
  // Off screen or paused, the vizier waits; at the win he is gone.
  auto awake = [this] { return running() || controller.won(); };
  co_await engine::Wait{kVizierStartSeconds};
  // A tour of the scene's waypoints, back to where he stood.
  for (std::size_t i = 1; i <= kVizierWaypoints.size(); ++i) {
    co_await engine::Until{awake};
    // The node is fetched again after each wait, because the scene may have changed or the door
    // may have been won meanwhile.
    engine::Node* v = vizier_.get();
    if (!v || controller.won()) co_return;
    own(tweens().jump(*v, kVizierWaypoints[i % kVizierWaypoints.size()], 10, 1, 1));
    // The jump takes 1 s of the 1.25 s step, which leaves a short rest at each waypoint.
    co_await engine::Wait{kVizierStepSeconds};
  }
  // Then he sinks out of sight, waits, rises from below and bobs.
  if (engine::Node* v = vizier_.get(); v && !controller.won()) {
    // He goes from y 1620 to 1320 while fading out; the fade is what hides him at that height.
    own(tweens().moveLocalY(*v, kVizierPosition.y - kVizierSink, 1).setEase(engine::Ease::InSine));
    own(tweens().fade(*v, 0, 1));
  }
  // The first second covers the sinking, the rest is the pause before he rises.
  co_await engine::Wait{1 + kVizierStartSeconds};
  co_await engine::Until{awake};
  engine::Node* v = vizier_.get();
  if (!v || controller.won()) co_return;
  own(tweens().moveLocalY(*v, kVizierPosition.y, 1.5).setEase(engine::Ease::OutSine));
  own(tweens().fade(*v, 1, 1.5));
  co_await engine::Wait{1.5};
  if (engine::Node* bob = vizier_.get(); bob && !controller.won())
    own(tweens()
            .moveLocalY(*bob, kVizierPosition.y + kVizierBob, 1)
            .setEase(engine::Ease::InOutSine)
            .setLoops(-1, engine::LoopMode::Yoyo));
}

// ---- the look of moving words

void VocabDoorBoard::putInSlot(int tile) {
  const VocabTile& t = controller.tiles[static_cast<std::size_t>(tile)];
  engine::Node* n = tileNode(tile);
  // A flying word has no window to go into. It stays in the drag layer until Land has written its
  // place and calls TileLanded.
  if (!n || t.window == VocabTile::kInFlight) return;
  n->setParent(*windows_[static_cast<std::size_t>(t.window)].root.get());
  n->setPosition(layout::SlotPosition(t.window, t.slot) - layout::WindowPosition(t.window));
}

void VocabDoorBoard::TileSelected(int tile, bool byTap) {
  engine::Node* n = tileNode(tile);
  if (!n) return;
  sound().PlayDragSound();
  // Tweens still running from an earlier move would work against the new look.
  tweens().killTarget(*n);
  LetterTile look(*n, TileLook());
  if (byTap) {
    // A tapped word stays in its window and is only made smaller and grey; it goes on catching
    // taps, so a second tap can release it.
    n->setScale(0.9f);
    look.SetState(LetterTileState::Highlight);
    return;
  }
  // Lifted above everything; the drop under it reaches the word beneath.
  look.SetState(LetterTileState::Plain);
  n->setRaycast(false);
  // The new parent is above the windows, so the word can cross them; putInSlot later hands it back
  // to a window.
  n->setParent(*dragLayer_.get(), true);
  n->setScale(1);
  own(tweens().fade(*n, 0.7f, 0.5));
  own(tweens().rotate(*n, 15, 0.25));
}

void VocabDoorBoard::settle(int tile) {
  engine::Node* n = tileNode(tile);
  if (!n) return;
  // Ends the lifting fade and tilt, which would otherwise run on against the tweens started here.
  tweens().killTarget(*n);
  LetterTile(*n, TileLook()).SetState(LetterTileState::Plain);
  own(tweens().fade(*n, 1, 0.2));
  // The tile catches pointers again when it is upright, so a new drag cannot begin halfway through
  // the turn.
  own(tweens().rotate(*n, 0, 0.25)).onComplete([ref = engine::NodeRef(n)] {
    if (engine::Node* t = ref.get()) t->setRaycast(true);
  });
}

void VocabDoorBoard::TileDeselected(int tile) {
  engine::Node* n = tileNode(tile);
  if (!n) return;
  LetterTile(*n, TileLook()).SetState(LetterTileState::Plain);
  n->setScale(1);
  // For a dragged word this ends the stay in the drag layer; a tapped word is already in this
  // place.
  putInSlot(tile);
}

void VocabDoorBoard::TileReturned(int tile) {
  engine::Node* n = tileNode(tile);
  if (!n) return;
  // Only the fade is undone here, as DropOutside calls DeselectItem next and that places the word.
  own(tweens().fade(*n, 1, 0.2));
}

void VocabDoorBoard::TileDropped(int selected, const VocabJump& jump) {
  sound().PlayDropSound();
  if (engine::Node* n = tileNode(selected)) {
    LetterTile(*n, TileLook()).SetState(LetterTileState::Plain);
    n->setScale(1);
    own(tweens().fade(*n, 1, 0.2));
    // The controller already holds the new window and slot, so this puts the word where it was
    // dropped, not where it came from.
    putInSlot(selected);
  }
  engine::Node* target = tileNode(jump.tile);
  if (!target) return;
  // A displaced word keeps a hint's green: it was not picked up.
  LetterTile(*target, TileLook())
      .SetState(controller.tiles[static_cast<std::size_t>(jump.tile)].hinted
                    ? LetterTileState::Revealed
                    : LetterTileState::Plain);
  target->setScale(1);
  // The drag layer is left unmoved by buildScene, so the jump's canvas positions can be used there
  // without taking off a window's position.
  target->setParent(*dragLayer_.get(), true);
  target->setWorldPosition(jump.from);
  own(tweens()
          .jump(*target, jump.to, jump.height, 1, jump.seconds)
          .setEase(engine::Ease::InOutSine));
}

// Land has written the tile's window before this call, so putInSlot no longer skips it.
void VocabDoorBoard::TileLanded(int tile) { putInSlot(tile); }

void VocabDoorBoard::DropLockEnded(int selected) {
  engine::Node* n = tileNode(selected);
  if (!n) return;
  n->setScale(1);
  // A word whose window its drop solved stays green.
  if (controller.tiles[static_cast<std::size_t>(selected)].interactable)
    LetterTile(*n, TileLook()).SetState(LetterTileState::Plain);
}

// ---- solving and the win

void VocabDoorBoard::WindowSolved(int window, int category) {
  TellTutorial(tutorial::DoorWindowSolved{});
  Window& w = windows_[static_cast<std::size_t>(window)];
  if (engine::Node* text = w.headerText.get())
    ui::setLabelText(*text, loader.vocabColumns[static_cast<std::size_t>(category)].categoryName);
  // Clears the glow of a named window, as the solve itself sends no state change for this window.
  if (engine::Node* header = w.header.get()) header->setColor(engine::Color::white());
  if (engine::Node* glass = w.glass.get()) glass->setColor(engine::Color::white());
  // The lights and the window's exit run side by side. The window shakes for 1.5 s, swings for 0.3
  // + 0.2 + 0.15 + 0.15 + 0.1 = 0.9 s and starts to fall after about 2.4 s.
  start(BlinkLights(window));
  start(SolvedWindow(window));
}

engine::Routine VocabDoorBoard::BlinkLights(int window) {
  auto& lights = windows_[static_cast<std::size_t>(window)].lights;
  for (AnimatedLights* light : lights) light->ChangeLightColor(2, 0.1f);
  for (int i = 0; i < 8; ++i) {
    // The pace lies between 0.15 and 0.4 s, so the eight rounds take from 1.2 to 3.2 s before the
    // lights stay on.
    const float pace = static_cast<float>(0.15 + 0.25 * services().random->unit());
    for (AnimatedLights* light : lights) light->MakeLightBlink(pace / 2);
    co_await engine::Wait{pace};
  }
  for (AnimatedLights* light : lights) light->SetLightOn(0.1f, 1);
}

engine::Routine VocabDoorBoard::SolvedWindow(int window) {
  engine::Node* root = windowNode(window);
  if (!root) co_return;
  // Its words go with it.
  for (int k = 0; k < VocabLoader::kWords; ++k)
    if (controller.tiles[static_cast<std::size_t>(k)].window == window) {
      // Makes sure the word is a child of this window, since a tile left in the drag layer would
      // stay behind when the window falls.
      putInSlot(k);
      if (engine::Node* n = tileNode(k)) {
        // The words stop catching pointers, so a drop over them reaches what lies beneath.
        n->setRaycast(false);
        own(tweens().color(*n, TileLook().correct, 0.5));
      }
    }
  own(tweens().punchPosition(*root, {kSolvedShake, 0}, 1.5, 10));
  co_await engine::Wait{1.5};
  // Moves the window to the front of its siblings, so that it swings and falls over its
  // neighbours.
  if (engine::Node* r = windowNode(window)) r->setAsLastSibling();
  for (const auto& [angle, seconds] : kSwing) {
    engine::Node* r = windowNode(window);
    if (!r) co_return;
    // Each swing is awaited before the next begins, and the node is fetched again because it may
    // be gone after the wait.
    co_await own(tweens().rotate(*r, angle, seconds));
  }
  if (engine::Node* r = windowNode(window))
    own(tweens().moveLocalY(*r, kDropAwayY, kDropAwaySeconds).setEase(engine::Ease::InQuad));
  sound().PlayVocabDoorCategorySolvedSound();
}

void VocabDoorBoard::Won() { WonState(); }

void VocabDoorBoard::WonState() {
  // Keeps a finished board from sending the completion events and booking the star a second time.
  if (finished()) return;
  if (details.isSet()) {
    engine::Analytics& analytics = *services().analytics;
    // Uses the same map and _DoorId_ ids as the start event, so the two can be matched.
    analytics.progressionEvent(engine::ProgressionStatus::Complete, "Map",
                               AnalyticsIds::Number(details.pointInformation->mapId),
                               levelIds(details, "_DoorId_"));
    analytics.designEvent("Finished_Levels:" +
                          AnalyticsIds::Number(details.pointDetails->levelNumber));
  }
  // The star and the booking first: the star belongs to the stair just won.
  Finish(MiniGameResult::OneStarWon(PuzzleType::VocabDoor, details, 0), WinSequence());
  // A win the store refused did not happen: the player stays on this stair.
  if (!finished()) return;
  refs().towerAndStairHandler->IncreaseCurrentStair();
}

engine::Routine VocabDoorBoard::WinSequence() {
  if (engine::Node* v = vizier_.get()) {
    // Stops the endless bob, which would otherwise pull his height back while he leaps away.
    tweens().killTarget(*v);
    own(tweens().jump(*v, {v->position().x, -400}, 200, 1, 0.8));
  }
  if (engine::Node* b = relativeButton_.get())
    own(tweens().moveLocalY(*b, kDropAwayY, 1).setEase(engine::Ease::InQuad));
  co_await engine::Wait{kSecondButtonDelay};
  if (engine::Node* b = clueButton_.get())
    own(tweens().moveLocalY(*b, kDropAwayY, 1).setEase(engine::Ease::InQuad));
  // The doors start at 0.45 s and need 1.5 s, so they are still opening when this sequence ends at
  // 1.5 s.
  if (engine::Node* d = doorLeft_.get())
    own(tweens().moveLocalX(*d, -kDoorsOpenX, kDoorsOpenSeconds).setEase(engine::Ease::InOutSine));
  if (engine::Node* d = doorRight_.get())
    own(tweens().moveLocalX(*d, kDoorsOpenX, kDoorsOpenSeconds).setEase(engine::Ease::InOutSine));
  if (engine::Node* m = machine_.get()) own(tweens().fade(*m, 0, kDoorsOpenSeconds));
  // The victory popup opens 1.5 s after the win.
  co_await engine::Wait{kVictoryPopupDelay - kSecondButtonDelay};
}

// ---- hints

void VocabDoorBoard::WordShown(int tile) {
  engine::Node* n = tileNode(tile);
  if (!n) return;
  // A running tween on the tile, such as the end of a fade or turn, is stopped before the word
  // swells.
  tweens().killTarget(*n);
  const engine::NodeRef ref(n);
  // The word grows for 0.5 s, then shrinks and turns green in 0.25 s. The green lasts through a
  // later displacement because TileDropped reads the tile's hinted flag, which is cleared when the
  // word is picked up.
  own(tweens().scale(*n, 1.5f, 0.5)).onComplete([this, ref] {
    engine::Node* t = ref.get();
    if (!t) return;
    own(tweens().scale(*t, 1, 0.25));
    own(tweens().color(*t, TileLook().revealed, 0.25));
  });
}

void VocabDoorBoard::WindowBlinked(int window) {
  engine::Node* back = windows_[static_cast<std::size_t>(window)].hintBack.get();
  if (!back) return;
  // A blink lasts 0.25 + 0.15 = 0.4 s, but with one free window the next comes after 0.1 + 0.2 =
  // 0.3 s, so the old one has to be stopped.
  tweens().killTarget(*back);
  own(tweens().color(*back, kHintBackOn, 0.25)).onComplete([this, ref = engine::NodeRef(back)] {
    if (engine::Node* b = ref.get()) own(tweens().color(*b, kHintBackOff, 0.15));
  });
}

void VocabDoorBoard::WindowNamed(int window, const std::string& category) {
  Window& w = windows_[static_cast<std::size_t>(window)];
  engine::Node* header = w.header.get();
  if (!header) return;
  if (engine::Node* text = w.headerText.get()) ui::setLabelText(*text, category);
  // The plate drops from three times its size to normal, then trembles. Its colour comes from
  // WindowStateChanged, which the hints call right after this.
  header->setScale(3);
  own(tweens().scale(*header, 1, 0.35)).onComplete([this, ref = engine::NodeRef(header)] {
    if (engine::Node* h = ref.get()) own(tweens().shakeScale(*h, 1, {0.15f, 0.15f}, 10));
  });
}

void VocabDoorBoard::WindowStateChanged(int window) {
  using State = ColumnState_Vocab::State;
  // The state is read from the controller, so it has to be changed before this call, as the hints
  // do. A free window gets white for both parts, which also clears the grey after an unlock.
  const State state = controller.columnStates[static_cast<std::size_t>(window)].state;
  Window& w = windows_[static_cast<std::size_t>(window)];
  // A locked window is greyed, frame and plate; a named one's plate glows.
  const engine::Color tint = state == State::Locked ? kLockedGlass : engine::Color::white();
  if (engine::Node* glass = w.glass.get()) glass->setColor(tint);
  if (engine::Node* header = w.header.get())
    header->setColor(state == State::Revealed ? kNamedHeader : tint);
}

}  // namespace kalvor
