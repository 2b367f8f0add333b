// The letter tile: its letter from the font, the letter's colour through the
// tint states (light only when a found word is shown again), the pop that
// ends exactly at rest, and a tile that takes taps.

#include "game/shell/letter_tile.h"

#include <gtest/gtest.h>

#include "engine/scene/scene_driver.h"
#include "shell_fixture.h"

namespace kalvor {
namespace {

class LetterTileTest : public shell_test::ShellFixture {
 protected:
  engine::Color letterColour(const LetterTile& tile) { return tile.letterNode()->text()->color; }
};

TEST_F(LetterTileTest, TheLetterIsDarkExceptOnARepeatedWord) {
  LetterTileStyle style;
  LetterTile tile = LetterTile::Make(canvas.root(), "Tile", "ب", 100, {540, 960}, style);
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile.letter(), "ب");
  EXPECT_EQ(tile.node()->sprite()->asset, "VpTile");
  EXPECT_FLOAT_EQ(tile.letterNode()->text()->fontSize, 60);
  EXPECT_EQ(tile.node()->color(), style.plain);

  tile.SetState(LetterTileState::Repeated);
  EXPECT_EQ(tile.node()->color(), style.repeated);
  EXPECT_EQ(letterColour(tile), style.letterOnDark);
  // A found word keeps the letters as they are; the next rest makes them dark.
  tile.SetState(LetterTileState::Correct);
  EXPECT_EQ(letterColour(tile), style.letterOnDark);
  tile.SetState(LetterTileState::Highlight);
  EXPECT_EQ(tile.node()->color(), style.highlight);
  EXPECT_EQ(letterColour(tile), style.letter);

  // A tile wrapped again (by its node) reads the same letter.
  LetterTile again(*tile.node(), style);
  EXPECT_EQ(again.letter(), "ب");
  again.SetLetter("");
  EXPECT_EQ(tile.letter(), "");
}

TEST_F(LetterTileTest, APopEndsAtRestAndGoesWithTheTile) {
  LetterTile tile = LetterTile::Make(canvas.root(), "Tile", "ا", 100);
  tile.Pop(tweens);
  run(0.1);
  EXPECT_GT(tile.node()->scale().x, 1.0f);
  run(0.3);
  EXPECT_FLOAT_EQ(tile.node()->scale().x, 1.0f);
  tile.Pop(tweens);
  tile.node()->destroy();
  run(0.5);  // the second half must not start on a node that went
  EXPECT_EQ(tweens.activeCount(), 0);
}

TEST_F(LetterTileTest, ATileThatTakesTouchesIsTapped) {
  LetterTileStyle style;
  style.takesTouches = true;
  LetterTile tile = LetterTile::Make(canvas.root(), "Tile", "م", 120, {540, 960}, style);
  int taps = 0;
  tile.node()->onTap([&taps](const engine::PointerEventData&) { ++taps; });
  engine::SceneDriver driver(scene);
  driver.tap(*tile.node());
  while (driver.beforeFrame()) loop.step(engine::kFrame60);
  loop.step(engine::kFrame60);
  EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace kalvor
