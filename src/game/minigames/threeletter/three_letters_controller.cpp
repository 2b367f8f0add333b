/*
 * Draws the ThreeLetter machine and turns the decisions of its rules into tweens, sounds and
 * popups. The constructor makes the rules object, builds the nodes for its row count and only then
 * starts it, because the view methods index rows and buttons that must already exist. From then on
 * a frame hook advances the rules, letter taps go in through SelectLetter, and the rules answer
 * through the View methods. Rows keep their own target heights in slotY, apart from where a tween
 * has them. KeepCatches has to come before ShowCatches, which stamps the popup's batch with the
 * stored id.
 */
#include "game/minigames/threeletter/three_letters_controller.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/content/level_content_manager.h"
#include "game/core/handy_logger.h"
#include "game/core/references_manager.h"
#include "game/records/pending_rewards.h"
#include "game/records/player_inventory.h"
#include "game/shell/popup_manager.h"
#include "game/shell/sound_manager.h"
#include "game/shell/widgets.h"
#include "game/tutorial/tutorial_hooks.h"

namespace kalvor {

namespace {

using engine::Vec2;

// Layout (canvas units, y up). The conveyor's window stands in the upper
// middle of the machine; the active row is always the second from the top,
// framed; the hint strip and the five letter buttons sit below it. Reading
// goes right to left, so tile 0 (the first letter) and button 0 are rightmost.
constexpr engine::Color kBackground{0x10 / 255.f, 0x24 / 255.f, 0x5A / 255.f, 1};
constexpr Vec2 kMachineSize{1040, 1400};
constexpr Vec2 kMachinePosition{540, 820};
constexpr Vec2 kRowsPosition{540, 1070};
constexpr float kRowStep = 200;  // the first row's height above the second
constexpr float kTileSize = 170;
// Leaves 20 units between tiles: three of them span 2 * 190 + 170 = 550, inside the 640 of the
// active frame.
constexpr float kTileStep = 190;
// The row tiles and the letter buttons: black letters on white, green when right.
constexpr LetterTileStyle kTileStyle{.sprite = "TlTile",
                                     .letterScale = 0.65f,
                                     .letterOffset = {0, 8},
                                     .plain = {1, 1, 1, 1},
                                     .correct = {0, 1, 0, 1},
                                     .wrong = {1, 1, 1, 1}};
constexpr LetterTileStyle kButtonStyle{.sprite = "TlLetterButton",
                                       .letterScale = 0.6f,
                                       .letterOffset = {0, 8},
                                       .takesTouches = true,
                                       .plain = {1, 1, 1, 1}};
constexpr Vec2 kActiveFrameSize{640, 200};
constexpr Vec2 kHintPosition{540, 462};
constexpr Vec2 kHintSize{900, 120};
constexpr float kHintFontSize = 42;
constexpr float kAnswersY = 272;
// Five buttons span 4 * 185 + 160 = 900 units, the same width as the hint strip.
constexpr float kAnswerStep = 185;
constexpr float kAnswerSize = 160;
constexpr Vec2 kRingPosition{190, 1645};
constexpr float kRingRadius = 95;
constexpr float kRingDotSize = 22;
constexpr float kTimerFontSize = 72;
constexpr Vec2 kPrizePosition{890, 1645};
constexpr float kPrizeSize = 170;
constexpr float kPrizeBob = 15;
constexpr double kPrizeBobSeconds = 3;
constexpr double kPrizeGrowSeconds = 0.5;
constexpr Vec2 kCatchFlight{0, 260};
constexpr double kCatchSeconds = 0.6;
constexpr double kRightShrinkSeconds = 0.05;
constexpr double kRightGrowSeconds = 0.15;
constexpr double kShakeSeconds = 0.5;
constexpr float kShakeStrength = 1.1f * 10;  // the machine's units are ten times the canvas's
constexpr int kShakeVibrato = 10;
constexpr double kWrongFadeSeconds = 1;
constexpr engine::Color kWrong{1, 0, 0, 1};

std::string_view PrizeSprite(ActiveItem kind) {
  switch (kind) {
    case ActiveItem::COIN:
      return "Coin";
    case ActiveItem::NORMAL_DICE:
      return "Dice_6";
    case ActiveItem::GOLDEN_DICE:
      return "GoldenDice";
    case ActiveItem::TICKET:
      return "Ticket";
    case ActiveItem::GOLDEN_PIN:
      return "GoldenPin";
  }
  // Reached only by a value outside the kinds above; it is drawn as a coin.
  return "Coin";
}

// The point's details say how many words of each difficulty to ask for; a point without details
// gives an empty list.
std::vector<VocabDB::Vocabulary> WordsOf(const LoadedPoint& point) {
  if (!point.pointDetails) return {};
  const PointDetails& d = *point.pointDetails;
  return refs().contentManager->GetVocabularies_With_Description(
      3, d.totalEasyVocab, d.totalNormalVocab, d.totalHardVocab, d.totalVeryHardVocab);
}

}  // namespace

// The lambda keeps its own copy of the setup, so it can be called long after the caller's is gone,
// and the boards it makes share one letter table through the shared pointer.
BoardBuilder ThreeLettersController::Builder(Setup setup) {
  return [setup](ShellContext context, engine::Node& layerRoot,
                 LoadedPoint point) -> std::unique_ptr<MiniGameBoard> {
    return std::make_unique<ThreeLettersController>(context, layerRoot, point, setup);
  };
}

std::string_view ThreeLettersController::MachineSprite(PuzzleDifficulty difficulty) {
  // Only Hard is violet; every other difficulty falls to bronze.
  return difficulty == PuzzleDifficulty::Hard ? "TlMachine_Violet" : "TlMachine_Bronze";
}

ThreeLettersController::ThreeLettersController(ShellContext context, engine::Node& layerRoot,
                                               LoadedPoint point, Setup setup)
    : MiniGameBoard(context) {
  // A missing point is logged but does not stop the build: the skin falls back to that of Easy and
  // the word list is empty.
  if (!point.isSet()) HandyLogger::Reference().Log("ThreeLetter: the board has no point", "red");
  skin_ = std::string(MachineSprite(point.pointDetails ? point.pointDetails->puzzleDifficulty
                                                       : PuzzleDifficulty::Easy));
  root_ = &addRoot(layerRoot, "ThreeLettersBoard");
  ThreeLettersMachine::Setup rules;
  rules.letters = setup.letters;
  rules.words = WordsOf(point);
  rules.view = this;
  // Made before the scene, which reads the row count and the countdown's first ring colour from
  // it.
  machine_ = std::make_unique<ThreeLettersMachine>(loop(), std::move(rules));
  buildScene(machine_->rowCount());
  addUpdate(
      [this](const engine::Time& time) { machine_->Advance(engine::toSeconds(time.deltaMicros)); });
  // Comes last in the set-up, once the rows, buttons, hint and ring that the view methods use are
  // in place.
  machine_->Start();
  TellTutorial(tutorial::ScreenShown{tutorial::Shown::MiniGame, PuzzleType::ThreeLetter});
}

ThreeLettersController::~ThreeLettersController() {
  // The rules stop before the nodes they animate go.
  machine_.reset();
}

SoundManager& ThreeLettersController::sound() const { return *refs().soundManager; }

// Needs at least one row, since the height of the last one is read back at the end of the loop.
// Heights are relative to the holder, where y 0 is the active place.
void ThreeLettersController::buildScene(int rowCount) {
  engine::Node& r = root();
  ui::screenFill(r, "TlBackground", kBackground, true);
  machineNode_ = &ui::picture(r, "TlMachine", skin_, kMachineSize, kMachinePosition);

  engine::Node& holder = r.createChild("TlRows");
  holder.setPosition(kRowsPosition);
  rowsHolder_ = &holder;
  ui::picture(holder, "TlActiveFrame", "TlActiveFrame", kActiveFrameSize, {0, 0});
  rowDistance = kRowStep;
  rows_.resize(static_cast<std::size_t>(rowCount));
  for (int i = 0; i < rowCount; ++i) {
    // With three rows the slots are at 200, 0 and -200, so row 1 starts in the active frame.
    Row& row = rows_[static_cast<std::size_t>(i)];
    engine::Node& node = holder.createChild("TlRow" + std::to_string(i));
    // Row 0 stands one step above the active place, the rest below it.
    row.slotY = kRowStep - static_cast<float>(i) * kRowStep;
    node.setPosition({0, row.slotY});
    row.node = &node;
    for (int t = 0; t < ThreeLettersMachine::kRowTiles; ++t) {
      // Tile 0 lands at 190, tile 1 at 0 and tile 2 at -190, which gives the right-to-left order.
      const float x = kTileStep * static_cast<float>(1 - t);
      // Each tile hangs in a slot node of its own. The slides in and out move and fade the slot,
      // while the shake, the scaling and the tints work on the tile inside, so the two kinds of
      // effect do not fight over one position.
      engine::Node& slot = node.createChild("TlTileSlot" + std::to_string(t));
      slot.setPosition({x, 0});
      row.tiles[static_cast<std::size_t>(t)] =
          LetterTile::Make(slot, "TlTile" + std::to_string(i) + "_" + std::to_string(t), "",
                           kTileSize, {}, kTileStyle);
    }
  }
  // The bottom slot, where MoveConveyor puts a recycled row; five rows would give 200 - 4 * 200 =
  // -600.
  lastRowPosition = rows_.back().slotY;

  engine::Node& strip = ui::picture(r, "TlHintStrip", "TlHintStrip", kHintSize, kHintPosition);
  hint_ = &ui::label(strip, "TlHint", "", {0, 4},
                     {.fontSize = kHintFontSize, .color = ui::kInk, .boxWidth = kHintSize.x - 80});

  for (int k = 0; k < ThreeLettersMachine::kAnswerButtons; ++k) {
    // Button 0 sits 370 units right of the centre, button 2 on it and button 4 370 units left.
    const float x = ui::kCanvasCentreX + kAnswerStep * static_cast<float>(2 - k);
    LetterTile tile = LetterTile::Make(r, "TlAnswer" + std::to_string(k), "", kAnswerSize,
                                       {x, kAnswersY}, kButtonStyle);
    engine::Node& button = *tile.node();
    answers_[static_cast<std::size_t>(k)] = tile;
    // The index is captured by value because the loop variable is gone by the time a tap arrives.
    onTap(button, [this, k](const engine::PointerEventData&) { machine_->SelectLetter(k); });
  }

  ring_ = std::make_unique<RingTimer>(owner(), tweens(), r, kRingPosition,
                                      RingTimer::Style{.name = std::string(kTimerRingName),
                                                       .sprite = "TlRing",
                                                       .size = 2 * kRingRadius + 60,
                                                       .radius = kRingRadius,
                                                       .segments = kRingDots,
                                                       .segmentName = "TlRingDot",
                                                       .segmentSize = {kRingDotSize, kRingDotSize},
                                                       .segmentSprite = "TlRingDot",
                                                       .textName = "TlTimerText",
                                                       .fontSize = kTimerFontSize,
                                                       .textOffset = {0, 6},
                                                       .glideSeconds = kRingFillSeconds},
                                      machine_->countdown.currentColor);
  // Shows the full time until the first ShowRemaining replaces it.
  ring_->ShowSeconds(static_cast<int>(ThreeLetters_UI_Effect::kPuzzleTime));

  burst_ = &ui::picture(r, "TlPrizeBurst", "TlBurst", {kPrizeSize * 1.8f, kPrizeSize * 1.8f},
                        kPrizePosition);
  burst_->setActive(false);
  prize_ = &ui::picture(r, "TlPrize", "Coin", {kPrizeSize, kPrizeSize}, kPrizePosition);
  prize_->setActive(false);
  catchFx_ = &ui::picture(r, "TlCatch", "Coin", {kPrizeSize, kPrizeSize}, kPrizePosition);
  catchFx_->setActive(false);
}

// ---- the set-up

void ThreeLettersController::StartAnimation() {
  // Lifts each slot by 800 units and hides it, keeping its x, so the tiles can drop into their
  // rows. The row nodes stay where they are.
  for (Row& row : rows_)
    for (LetterTile& tile : row.tiles) {
      engine::Node& slot = *tile.node()->parent();
      slot.setPosition({slot.position().x, kTileSlideFrom});
      slot.setAlpha(0);
    }
  start(SlideTilesIn());
}

// Brings in one column at a time across all rows, the rightmost first. The gap equals the slide
// time, so the columns start at 0, 0.5 and 1 second and the last one lands at 1.5.
engine::Routine ThreeLettersController::SlideTilesIn() {
  for (int t = 0; t < ThreeLettersMachine::kRowTiles; ++t) {
    for (Row& row : rows_) {
      engine::Node& slot = *row.tiles[static_cast<std::size_t>(t)].node()->parent();
      own(tweens().moveLocalY(slot, 0, kTileSlideSeconds));
      own(tweens().fade(slot, 1, kTileSlideSeconds));
    }
    co_await engine::Wait{kTileSlideGap};
  }
}

void ThreeLettersController::StartSound() { sound().PlayThreeLetterStartMachine(); }

// ---- tiles, buttons, hint

void ThreeLettersController::ShowTile(int row, int tile, const std::string& letter) {
  // Row and tile are used unchecked here and in the effects below, so the rules must pass indices
  // in range; tileNode is the checked way in.
  LetterTile& t = rows_[static_cast<std::size_t>(row)].tiles[static_cast<std::size_t>(tile)];
  engine::Node& l = *t.letterNode();
  engine::Node& bg = *t.node();
  // A recycled row comes back whole: its fade is over or cut short.
  tweens().killTarget(l);
  tweens().killTarget(bg);
  t.SetLetter(letter);
  t.SetState(LetterTileState::Plain);
  l.setAlpha(1);
  // A shrink or shake killed midway can leave the tile small or off its centre, so scale and
  // position are set back by hand.
  bg.setScale(1);
  bg.setPosition({0, 0});
}

void ThreeLettersController::ShowAnswer(int button, const std::string& letter) {
  answers_[static_cast<std::size_t>(button)].SetLetter(letter);
}

void ThreeLettersController::ShowHintText(const std::string& text) {
  ui::setLabelText(*hint_.get(), text);
}

// Turns the tile green and makes it pop: down to half size in 0.05 seconds and back to full in
// 0.15, 0.2 in all.
void ThreeLettersController::RightTileEffect(int row, int tile) {
  LetterTile& t = rows_[static_cast<std::size_t>(row)].tiles[static_cast<std::size_t>(tile)];
  engine::Node& bg = *t.node();
  t.SetState(LetterTileState::Correct);
  auto s = tweens().sequence();
  s.append(tweens().scale(bg, 0.5f, kRightShrinkSeconds));
  s.append(tweens().scale(bg, 1.f, kRightGrowSeconds));
  own(s.tween());
}

void ThreeLettersController::WrongPickEffect(int row) {
  // A wrong pick shows on tile 2, the leftmost and last letter of the row.
  LetterTile& t = rows_[static_cast<std::size_t>(row)].tiles[2];
  engine::Node& bg = *t.node();
  engine::Node& l = *t.letterNode();
  own(tweens().shakePosition(bg, kShakeSeconds, {kShakeStrength, kShakeStrength}, kShakeVibrato));
  t.SetState(LetterTileState::Wrong);
  // The style's wrong tint is white, so the tile's face stays plain and the red goes on the letter
  // alone. The letter then fades out; ShowTile brings its alpha back.
  t.SetLetterColor(kWrong);
  own(tweens().fade(l, 0, kWrongFadeSeconds));
}

// Moves the whole conveyor up one step and sends one row round to the bottom. With three rows at
// 200, 0 and -200 and row 0 recycled, the targets become 400, 200 and 0, then row 0's slot is set
// to -200 while its node is still rising.
void ThreeLettersController::MoveConveyor(int recycledRow) {
  for (Row& row : rows_) {
    // Steps from the stored slot, not from the node's present position, so a move cut short adds
    // no drift.
    row.slotY += rowDistance;
    own(tweens().moveLocalY(*row.node.get(), row.slotY, kConveyorSeconds));
  }
  Row& gone = rows_[static_cast<std::size_t>(recycledRow)];
  // This fade lasts 1.5 seconds, longer than the wait for the jump; ShowTile ends it early when
  // the row gets new letters.
  for (LetterTile& tile : gone.tiles) {
    own(tweens().fade(*tile.letterNode(), 0, kRecycleFadeSeconds));
    own(tweens().color(*tile.node(), engine::Color::white(), kRecycleFadeSeconds));
  }
  // Set at once, ahead of the jump, so the next move counts this row from the bottom.
  gone.slotY = lastRowPosition;
  engine::Node* node = gone.node.get();
  // The wait of 0.55 seconds outlasts the 0.5 second slide, so the row finishes rising before it
  // jumps down.
  auto jump = tweens().delay(kRecycleJumpSeconds);
  jump.onComplete([this, node, y = lastRowPosition] {
    // A move still running on the row would pull it away from the bottom again.
    tweens().killTarget(*node);
    node->setPosition({0, y});
  });
  own(std::move(jump));
}

// ---- the end

void ThreeLettersController::OnLeave() {
  // After the switch-off there is nothing left to do here. Before it, the prize is taken off view
  // and the rules are told that the game is abandoned.
  if (machine_->shutDown()) return;
  HandyLogger::Reference().Log("ThreeLetter: left before the switch-off; the catches are kept");
  HidePrize();
  machine_->Abandon();
}

void ThreeLettersController::ShutdownStarted() {
  // The machine is off: no prize stays on view.
  HidePrize();
  sound().StopMusic();
  sound().PlayMachineOffSound();
}

// Takes one column per call, in all rows; the rules decide the order and the timing of the
// columns.
void ThreeLettersController::SlideOutTiles(int tile) {
  for (Row& row : rows_) {
    engine::Node& slot = *row.tiles[static_cast<std::size_t>(tile)].node()->parent();
    own(tweens().moveLocalY(slot, kTileSlideTo, kTileSlideSeconds));
    // Gone before it leaves the machine's window (nothing clips the conveyor).
    own(tweens().fade(slot, 0, kTileSlideSeconds / 2));
  }
}

void ThreeLettersController::KeepCatches(const RewardBatch& catches) {
  // With nothing caught no batch is stored and pendingId_ stays 0.
  if (catches.empty()) return;
  std::vector<PendingRewardItem> items;
  for (const auto& [asset, amount] : catches.items) items.push_back({asset.id, amount});
  // Stored until «دریافت» credits them; a map loaded after a kill shows them again.
  pendingId_ = PlayerInventory::refrence->AddPendingRewards(std::move(items), kind().sourceLabel);
  // An id of 0 means the store failed. The game goes on, and ShowCatches still shows the batch,
  // with that 0 as its id.
  if (pendingId_ == 0)
    HandyLogger::Reference().Log(
        "ThreeLetter: the catches could not be stored; they wait in memory", "red");
}

void ThreeLettersController::ShowCatches(const RewardBatch& catches) {
  HidePrize();
  // The rules' batch is const, so a copy carries the stored id to the popup.
  RewardBatch batch = catches;
  batch.pendingId = pendingId_;
  refs().popupManager->ShowCollectItemPopup(std::move(batch), kind().sourceLabel);
}

// ---- the prize

void ThreeLettersController::ShowPrize(ActiveItem kind) {
  prizeKind_ = kind;
  prizeOn_ = true;
  engine::Node& p = *prize_.get();
  // Ends the growth or the endless bob of an earlier prize, which shares this node.
  tweens().killTarget(p);
  p.setSprite(std::string(PrizeSprite(kind)), {kPrizeSize, kPrizeSize});
  p.setPosition(kPrizePosition);
  p.setScale(0);
  p.setActive(true);
  auto grow = tweens().scale(p, 1.f, kPrizeGrowSeconds);
  grow.onComplete([this] {
    engine::Node* node = prize_.get();
    // The prize may have been hidden or its node may be gone by the end of the growth; then no bob
    // starts.
    if (!node || !prizeOn_) return;
    // Loops without end, so only killing the node's tweens stops it.
    own(tweens().punchPosition(*node, {0, kPrizeBob}, kPrizeBobSeconds, 1).setLoops(-1));
  });
  own(std::move(grow));
  engine::Node& b = *burst_.get();
  tweens().killTarget(b);
  b.setActive(true);
  b.setScale(0.4f);
  b.setAlpha(1);
  own(tweens().scale(b, 1.2f, kPrizeGrowSeconds));
  own(tweens().fade(b, 0, kPrizeGrowSeconds).onComplete([this] {
    // Asks the reference again, since the node may be gone when the fade ends.
    if (engine::Node* n = burst_.get()) n->setActive(false);
  }));
}

// Harmless to call with no prize on view, which the leaving and shutdown paths rely on. The flag
// is cleared as well as the tweens, so a growth that still completes starts no bob.
void ThreeLettersController::HidePrize() {
  prizeOn_ = false;
  if (engine::Node* p = prize_.get()) {
    tweens().killTarget(*p);
    p->setActive(false);
  }
}

// Hides the prize and lets a second node with the same picture fly off, so a new prize can appear
// while the caught one is still fading.
void ThreeLettersController::CatchPrize(ActiveItem kind) {
  sound().PlayThreeLettersCorrectAnswerAudio();
  HidePrize();
  // The kind's own effect: its picture flies up out of the machine and fades.
  engine::Node& fx = *catchFx_.get();
  // A catch within 0.6 seconds of the last one reuses the node; the older fade would otherwise go
  // on and switch it off too early.
  tweens().killTarget(fx);
  fx.setSprite(std::string(PrizeSprite(kind)), {kPrizeSize, kPrizeSize});
  fx.setPosition(kPrizePosition);
  fx.setScale(1);
  fx.setAlpha(1);
  fx.setActive(true);
  // Rises from y 1645 to 1905 with x unchanged.
  own(tweens().moveLocal(fx, kPrizePosition + kCatchFlight, kCatchSeconds));
  own(tweens().scale(fx, 1.5f, kCatchSeconds));
  own(tweens().fade(fx, 0, kCatchSeconds).onComplete([this] {
    if (engine::Node* n = catchFx_.get()) n->setActive(false);
  }));
}

// ---- the ring timer

void ThreeLettersController::ShowRemaining(int seconds, float fill) {
  // The number changes at once, while the fill glides to its new value over kRingFillSeconds.
  ring_->ShowSeconds(seconds);
  ring_->MoveFill(fill);
}

void ThreeLettersController::ShowRingColor(engine::Color color) { ring_->SetColour(color); }

// ---- reading the board

engine::Node* ThreeLettersController::CorrectAnswerTransform() const {
  // A negative index means that no button is the right one at the moment, and the caller gets
  // null.
  const int k = machine_->CorrectAnswerButton();
  return k < 0 ? nullptr : answerNode(k);
}

// Gives null for a row or tile out of range, so callers can probe freely; tileLetter uses it as
// its range check.
engine::Node* ThreeLettersController::tileNode(int row, int tile) const {
  if (row < 0 || row >= static_cast<int>(rows_.size()) || tile < 0 ||
      tile >= ThreeLettersMachine::kRowTiles)
    return nullptr;
  return rows_[static_cast<std::size_t>(row)].tiles[static_cast<std::size_t>(tile)].node();
}

engine::Node* ThreeLettersController::answerNode(int button) const {
  if (button < 0 || button >= ThreeLettersMachine::kAnswerButtons) return nullptr;
  return answers_[static_cast<std::size_t>(button)].node();
}

std::string ThreeLettersController::tileLetter(int row, int tile) const {
  if (!tileNode(row, tile)) return {};
  return rows_[static_cast<std::size_t>(row)].tiles[static_cast<std::size_t>(tile)].letter();
}

std::string ThreeLettersController::answerLetter(int button) const {
  // The same check for buttons: an index out of range reads as empty text.
  if (!answerNode(button)) return {};
  return answers_[static_cast<std::size_t>(button)].letter();
}

std::string ThreeLettersController::timerText() const { return ring_->shownSeconds(); }
std::string ThreeLettersController::hintText() const { return ui::labelText(hint_); }

std::string ThreeLettersController::prizeShown() const {
  if (!prizeOn_) return {};
  // A kind without an item name is reported as a ticket, so an empty result can only mean that no
  // prize is on view.
  return std::string(ThreeLettersItemDroper::ItemName(prizeKind_).empty()
                         ? "Ticket"
                         : ThreeLettersItemDroper::ItemName(prizeKind_));
}

}  // namespace kalvor
