/*
 * Lays out Persian, Latin and mixed text with real fonts and checks where glyphs and inline
 * sprites land. Tests tie a glyph to its letter through its cluster, the byte offset in the text,
 * and judge order by x, since right-to-left lines run against the byte order. Where a sprite tag
 * is present the offsets refer to the block's plain text, in which the tag has been replaced. The
 * later tests cover the measurer that a scene asks for text sizes during layout, and the error
 * given when fonts are not found.
 */
#include "app/text_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/font_library.h"
#include "app/text_cache.h"
#include "engine/scene/scene.h"

namespace kalvor::app {
namespace {

class TextLayoutTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so tests can use the fonts without
  // checking them again.
  void SetUp() override {
    std::string error;
    fonts_ = FontLibrary::open(error);
    ASSERT_NE(fonts_, nullptr) << error;
  }
  Font& font() { return fonts_->font(FontStyle::Regular); }

  // Without a style the text is laid out with the defaults, which the tests use for natural,
  // unwrapped widths.
  TextBlock layout(std::string_view text, TextStyle style = {}) {
    return layoutText(font(), text, style);
  }

  // The glyph drawing the letter that starts at byte `offset` of the text.
  static const PlacedGlyph* glyphAt(const TextLine& line, std::uint32_t offset) {
    // Returns the first glyph with that cluster, or null when no glyph starts there. The pointer
    // leads into the line, so the block must outlive it.
    for (const auto& g : line.glyphs) {
      if (g.cluster == offset) return &g;
    }
    return nullptr;
  }

  // Shaped with no neighbours, a letter takes its unjoined form; that glyph index is the yardstick
  // for telling whether the same letter was joined inside a word.
  unsigned isolatedGlyph(std::string_view letter) {
    const auto block = layout(letter);
    EXPECT_EQ(block.lines.size(), 1u);
    EXPECT_EQ(block.lines[0].glyphs.size(), 1u);
    return block.lines[0].glyphs.at(0).glyphIndex;
  }

  std::unique_ptr<FontLibrary> fonts_;
};

TEST_F(TextLayoutTest, PersianWordJoinsItsLettersRightToLeft) {
  const std::string word = "کالور";
  const auto block = layout(word);
  ASSERT_EQ(block.lines.size(), 1u);
  const auto& line = block.lines[0];
  // Five letters give five glyphs, so no two were merged into a ligature and every letter can be
  // looked up by its own offset.
  ASSERT_EQ(line.glyphs.size(), 5u);
  EXPECT_TRUE(line.rightToLeft);
  // Visual order (left to right) is the reverse of the logical order.
  for (std::size_t i = 1; i < line.glyphs.size(); ++i) {
    EXPECT_LT(line.glyphs[i - 1].x, line.glyphs[i].x);
    EXPECT_GT(line.glyphs[i - 1].cluster, line.glyphs[i].cluster);
  }
  // Each letter takes its contextual form: ک initial, ا final, ل initial, و final, ر alone.
  struct Case {
    // Each of these letters takes two bytes in UTF-8, hence offsets 0, 2, 4, 6 and 8.
    std::uint32_t offset;
    std::string letter;
    bool joined;
  };
  const Case cases[] = {
      {0, "ک", true}, {2, "ا", true}, {4, "ل", true}, {6, "و", true}, {8, "ر", false}};
  for (const auto& c : cases) {
    const auto* g = glyphAt(line, c.offset);
    ASSERT_NE(g, nullptr) << c.letter;
    // A joined letter must differ from its isolated glyph and an unjoined one must equal it, so
    // one comparison serves both kinds of case.
    EXPECT_EQ(g->glyphIndex != isolatedGlyph(c.letter), c.joined) << c.letter;
  }
}

TEST_F(TextLayoutTest, NumbersStayLeftToRightInsidePersian) {
  const std::string text = "به 12 دیگر";
  const auto block = layout(text);
  ASSERT_EQ(block.lines.size(), 1u);
  const auto& line = block.lines[0];
  // The first word is two letters of two bytes and a space follows, so '1' is at byte 5 and '2' at
  // byte 6.
  const auto one = text.find('1');
  const auto* g1 = glyphAt(line, static_cast<std::uint32_t>(one));
  const auto* g2 = glyphAt(line, static_cast<std::uint32_t>(one + 1));
  const auto* be = glyphAt(line, 0);  // ب of the first word
  const auto* di = glyphAt(line, static_cast<std::uint32_t>(text.find("دیگر")));
  ASSERT_TRUE(g1 && g2 && be && di);
  EXPECT_LT(g1->x, g2->x);  // "12", not "21"
  EXPECT_GT(be->x, g2->x);  // the first word is rightmost
  EXPECT_LT(di->x, g1->x);  // the last word is leftmost
}

TEST_F(TextLayoutTest, InlineSpriteTakesItsPlaceInTheLine) {
  const std::string text = "به <sprite name=\"Star\"> 5 دیگر";
  const auto block = layout(text);
  ASSERT_EQ(block.lines.size(), 1u);
  const auto& line = block.lines[0];
  ASSERT_EQ(line.sprites.size(), 1u);
  const auto& star = line.sprites[0];
  EXPECT_EQ(star.name, "Star");
  // These bytes are U+FFFC, the object replacement character, which holds the sprite's place in
  // the plain text while the tag itself disappears.
  EXPECT_NE(block.plainText.find("\xEF\xBF\xBC"), std::string::npos);
  EXPECT_EQ(block.plainText.find("sprite"), std::string::npos);

  // The offset must be looked up in the plain text: the tag is longer than its three-byte
  // placeholder, so offsets from the original string would point too far along.
  const auto five = block.plainText.find('5');
  const auto* g5 = glyphAt(line, static_cast<std::uint32_t>(five));
  const auto* be = glyphAt(line, 0);
  ASSERT_TRUE(g5 && be);
  // Right to left: به, the star, 5, دیگر.
  EXPECT_GT(be->x, star.x + star.size);
  EXPECT_GT(star.x, g5->x);
  // No glyph overlaps the sprite's square.
  for (const auto& g : line.glyphs) {
    // This looks at each glyph's x alone, with one unit of slack at both edges of the square.
    EXPECT_FALSE(g.x > star.x + 1 && g.x < star.x + star.size - 1) << "glyph at " << g.x;
  }
  // The sprite widens the line by about its own size.
  const auto without = layout("به  5 دیگر");
  // The comparison text keeps both spaces that surrounded the tag, so the difference is the
  // sprite's alone. It may be between 0.6 and 1.6 times the sprite's size.
  EXPECT_NEAR(line.width - without.lines[0].width, star.size * 1.1f, star.size * 0.5f);
}

TEST_F(TextLayoutTest, SpriteTagFormsAndNonTags) {
  struct Case {
    std::string text;
    std::size_t sprites;
  };
  // Double, single or no quotes all name a sprite. A tag with no name, an empty name or no closing
  // bracket gives none, nor do loose angle brackets.
  const Case cases[] = {
      {"<sprite name=\"Coin\">", 1},
      {"<sprite name='Coin'>", 1},
      {"<sprite name=Coin>", 1},
      {"<sprite name=\"A\"><sprite name=\"B\">", 2},
      {"<sprite>", 0},
      {"<sprite name=\"\">", 0},
      {"<sprite name=\"Coin\"", 0},
      {"a < b > c", 0},
  };
  for (const auto& c : cases) {
    const auto block = layout(c.text);
    std::size_t n = 0;
    // Sprites are summed over all lines, so the count does not depend on how the text was split.
    for (const auto& l : block.lines) n += l.sprites.size();
    EXPECT_EQ(n, c.sprites) << c.text;
  }
}

TEST_F(TextLayoutTest, LineBreaksSplitTheDoorText) {
  const std::string door = "برای باز شدن درب \n به <sprite name=\"Star\"> 3 دیگر نیاز دارید";
  // The second text holds a backslash followed by the letter n, not a newline character; both
  // spellings must break the line.
  for (const std::string& text : {door, std::string("یک\\nدو")}) {
    const auto block = layout(text);
    ASSERT_EQ(block.lines.size(), 2u) << text;
    EXPECT_GT(block.lines[1].baseline, block.lines[0].baseline);
    // Baselines grow downwards from the top of the block, so the height has to reach at least the
    // last one.
    EXPECT_GE(block.height, block.lines[1].baseline);
  }
  const auto block = layout(door);
  EXPECT_TRUE(block.lines[0].sprites.empty());
  EXPECT_EQ(block.lines[1].sprites.size(), 1u);
}

TEST_F(TextLayoutTest, AlignmentPlacesLinesInTheBox) {
  TextStyle style;
  style.maxWidth = 1000;
  struct Case {
    TextAlign align;
    float expectedLeft;  // of a line `width` wide
  };
  // Measured without a box. If it were 200 wide, the line would start at 0, 400 or 800 in the box
  // of 1000.
  const auto natural = layout("سلام").lines[0].width;
  const Case cases[] = {{TextAlign::Left, 0.f},
                        {TextAlign::Center, (1000 - natural) / 2},
                        {TextAlign::Right, 1000 - natural}};
  for (const auto& c : cases) {
    style.align = c.align;
    const auto block = layout("سلام", style);
    EXPECT_FLOAT_EQ(block.width, 1000.f);
    float left = 1e9f;
    // The smallest x is the line's left edge whatever order the glyphs are stored in; the start
    // value is far beyond the box, so the first glyph replaces it.
    for (const auto& g : block.lines[0].glyphs) left = std::min(left, g.x);
    EXPECT_NEAR(left, c.expectedLeft, 2.f) << static_cast<int>(c.align);
  }
}

TEST_F(TextLayoutTest, SpacesAtLineEndsDoNotShiftTheAlignment) {
  // The door text has a space before and after its line break.
  const std::string spaced = "برای باز شدن درب \n به <sprite name=\"Star\"> 12 دیگر نیاز دارید";
  const std::string tight = "برای باز شدن درب\nبه <sprite name=\"Star\"> 12 دیگر نیاز دارید";
  for (const TextAlign align : {TextAlign::Center, TextAlign::Right, TextAlign::Left}) {
    TextStyle style;
    style.align = align;
    // Only the alignment is set, so the block's width comes from its text. A space counted at the
    // break would widen a line and shift it against the tight version.
    const auto a = layout(spaced, style);
    const auto b = layout(tight, style);
    ASSERT_EQ(a.lines.size(), 2u);
    ASSERT_EQ(b.lines.size(), 2u);
    EXPECT_FLOAT_EQ(a.width, b.width);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_FLOAT_EQ(a.lines[i].width, b.lines[i].width) << i;
      // Equal counts mean that the dropped spaces leave no glyphs at all, and they let the loop
      // below compare glyphs pair by pair.
      ASSERT_EQ(a.lines[i].glyphs.size(), b.lines[i].glyphs.size()) << i;
      for (std::size_t k = 0; k < a.lines[i].glyphs.size(); ++k) {
        EXPECT_NEAR(a.lines[i].glyphs[k].x, b.lines[i].glyphs[k].x, 0.01f) << i << ":" << k;
      }
      ASSERT_EQ(a.lines[i].sprites.size(), b.lines[i].sprites.size());
      for (std::size_t k = 0; k < a.lines[i].sprites.size(); ++k) {
        EXPECT_NEAR(a.lines[i].sprites[k].x, b.lines[i].sprites[k].x, 0.01f);
      }
    }
  }
  // A line of spaces only is an empty line, not a stray glyph.
  const auto blank = layout("یک\n   \nدو");
  // The middle line still counts as a line, so the vertical gap the text asked for is kept.
  ASSERT_EQ(blank.lines.size(), 3u);
  EXPECT_TRUE(blank.lines[1].glyphs.empty());
  EXPECT_FLOAT_EQ(blank.lines[1].width, 0.f);
}

TEST_F(TextLayoutTest, WrapKeepsWordsInReadingOrder) {
  const std::string text = "یک دو سه چهار پنج شش هفت هشت نه ده";
  const float full = layout(text).lines[0].width;
  TextStyle style;
  // With a third of the full width per line, two lines cannot hold the text, even with the space
  // at the break dropped.
  style.maxWidth = full / 3;
  const auto block = layout(text, style);
  ASSERT_GE(block.lines.size(), 3u);
  std::uint32_t previousMax = 0;
  for (std::size_t i = 0; i < block.lines.size(); ++i) {
    const auto& line = block.lines[i];
    EXPECT_LE(line.width, style.maxWidth + 0.5f);
    // Clusters run from high to low across a right-to-left line, so the line's byte range is found
    // by minimum and maximum, not from its first and last glyph.
    std::uint32_t lo = UINT32_MAX, hi = 0;
    for (const auto& g : line.glyphs) {
      lo = std::min(lo, g.cluster);
      hi = std::max(hi, g.cluster);
    }
    if (i > 0) {
      // The byte ranges of successive lines must not overlap. Wrapping the text after reversing it
      // for display would put the last words on the first line and fail here.
      EXPECT_GT(lo, previousMax);  // later lines hold later words
    }
    previousMax = hi;
  }
}

TEST_F(TextLayoutTest, LatinUsesTheFallbackFaceLeftToRight) {
  const auto block = layout("Kalvor 2");
  const auto& line = block.lines[0];
  EXPECT_FALSE(line.rightToLeft);
  // Six letters, the space and the digit: a space inside a line keeps its glyph, unlike one at a
  // line's end.
  ASSERT_EQ(line.glyphs.size(), 8u);
  for (std::size_t i = 1; i < line.glyphs.size(); ++i) {
    EXPECT_LT(line.glyphs[i - 1].cluster, line.glyphs[i].cluster);
  }
  EXPECT_EQ(line.glyphs[0].face, font().fallback());
  // Glyph index 0 is the font's missing-glyph box, so any other index means the face really has
  // the character.
  for (const auto& g : line.glyphs) EXPECT_NE(g.glyphIndex, 0u);
}

TEST_F(TextLayoutTest, TheNormalDiceInfinityIsDrawnByTheSymbolsFaceNotAsABox) {
  // The Persian and Latin faces lack "∞"; the normal dice show it during the tutorial.
  ASSERT_NE(font().symbols(), nullptr);
  // Checks the premise of the test: if the primary face had the sign, the symbols face would never
  // be needed and the checks below would prove nothing.
  EXPECT_EQ(FT_Get_Char_Index(font().primary(), U'∞'), 0u);
  // The sign is tried alone and between Persian characters, where the face has to change in the
  // middle of the line.
  for (const std::string text : {"∞", "تاس ∞ ۵"}) {
    SCOPED_TRACE(text);
    const auto block = layout(text);
    ASSERT_EQ(block.lines.size(), 1u);
    bool infinity = false;
    for (const auto& g : block.lines[0].glyphs) {
      EXPECT_NE(g.glyphIndex, 0u);
      infinity = infinity || g.face == font().symbols();
    }
    EXPECT_TRUE(infinity);
  }
  // Persian letters and digits stay with the Persian face.
  const auto persian = layout("تاس ۵");
  ASSERT_EQ(persian.lines.size(), 1u);
  for (const auto& g : persian.lines[0].glyphs) EXPECT_EQ(g.face, font().primary());
}

TEST_F(TextLayoutTest, BadUtf8AndEmptyTextDoNotBreakLayout) {
  // 0xFF can never occur in UTF-8, and 0xC3 opens a two-byte sequence but is followed by a space.
  // The replacement character U+FFFD must stand in the plain text.
  const auto bad = layout(std::string("\xFF\xC3 سلام \xE2\x82", 12));
  ASSERT_EQ(bad.lines.size(), 1u);
  EXPECT_NE(bad.plainText.find("\xEF\xBF\xBD"), std::string::npos);
  const auto empty = layout("");
  // Empty text still yields one line with a height, so callers can rely on having a first line.
  ASSERT_EQ(empty.lines.size(), 1u);
  EXPECT_TRUE(empty.lines[0].glyphs.empty());
  EXPECT_GT(empty.height, 0.f);
}

TEST_F(TextLayoutTest, MeasurerShapesEachTextOnceAcrossFrames) {
  // Declared before the scene, which is given its address, so it is still alive when the scene is
  // destroyed.
  RaqmTextMeasurer measurer(*fonts_);
  engine::Scene scene;
  scene.setTextMeasurer(&measurer);
  // A coin counter: an icon and an amount in a row, laid out every frame.
  auto& row = scene.addLayer("Hud", engine::Space::Canvas, 0).root().createChild("Row");
  row.setSize({600, 100});
  engine::Layout layout;
  layout.spacing = {10, 0};
  layout.rightToLeft = true;
  row.setLayout(layout);
  row.createChild("Icon").setSprite("Coin", {80, 80});
  auto& amount = row.createChild("Amount");
  engine::TextContent text;
  text.text = "۱۲۵۰ سکه";
  text.fontSize = 60;
  amount.setText(text);
  for (int frame = 0; frame < 30; ++frame) scene.applyLayouts();
  // Thirty layout passes ask for the same text and style, so only the first one shapes it and the
  // rest reuse the remembered size.
  EXPECT_EQ(measurer.layouts(), 1);
  EXPECT_EQ(amount.size(), TextCache::measure(*fonts_, text));

  text.color = engine::Color::white();  // colour and alignment keep the size
  text.align = engine::TextAlign::Right;
  amount.setText(text);
  scene.applyLayouts();
  // The count stays at 1 because neither colour nor alignment is part of what the measurer
  // compares; adding them would reshape text on every colour change.
  EXPECT_EQ(measurer.layouts(), 1);
  text.fontSize = 70;
  amount.setText(text);
  scene.applyLayouts();
  // The font size does change the measured size, so it has to cause a second layout.
  EXPECT_EQ(measurer.layouts(), 2);
  text.fontSize = 60;
  // The node was laid out at 70 and must be wider than the same text measured at 60, which shows
  // that the new size reached the node.
  EXPECT_GT(amount.size().x, TextCache::measure(*fonts_, text).x);
}

TEST_F(TextLayoutTest, MeasurerMemoryStaysBounded) {
  RaqmTextMeasurer measurer(*fonts_);
  engine::TextContent text;
  // Every number is a different text, so nothing can be reused and the last ten go past the limit.
  // The bound is checked after each call, not only at the end.
  for (std::size_t i = 0; i < RaqmTextMeasurer::kMaxRemembered + 10; ++i) {
    text.text = std::to_string(i);
    measurer.measure(text);
    ASSERT_LE(measurer.remembered(), RaqmTextMeasurer::kMaxRemembered);
  }
}

TEST(FontLibraryTest, MissingFontNamesTheFileAndPackage) {
  std::string error;
  // The only folder given does not exist, so opening fails with null and the reason goes into the
  // error, naming both the file and the package that a user would need.
  const auto fonts = FontLibrary::open({"/nonexistent/fonts"}, error);
  EXPECT_EQ(fonts, nullptr);
  EXPECT_NE(error.find("NotoSansArabic-Regular.ttf"), std::string::npos) << error;
  EXPECT_NE(error.find("fonts-noto-core"), std::string::npos) << error;
}

}  // namespace
}  // namespace kalvor::app
