/*
 * Pins down how the utf8 helpers turn bytes into code points and back, first on well-formed text,
 * then on broken input. Where split marks bad bytes with U+FFFD, dropInvalid removes them. Each
 * table row pairs an input with its expected result, and the input is printed when that result
 * differs.
 */
#include "engine/utf8.h"

#include <gtest/gtest.h>

namespace kalvor::engine {
namespace {

TEST(Utf8, SplitsPersianWordsIntoLettersAndJoinsThemBack) {
  const std::string word = "کتاب";
  const std::u32string letters = utf8::split(word);
  EXPECT_EQ(letters, (std::u32string{U'\u06A9', U'\u062A', U'\u0627', U'\u0628'}));
  EXPECT_EQ(utf8::join(letters), word);
  // Letters are counted, not bytes: this word is 6 letters in 12 bytes.
  EXPECT_EQ(utf8::length("آبگوشت"), 6u);
  EXPECT_EQ(utf8::letterTexts("شیر"), (std::vector<std::string>{"ش", "ی", "ر"}));
  EXPECT_EQ(utf8::join(U'\U0001F600'), "\xF0\x9F\x98\x80");
  EXPECT_EQ(utf8::split("a\xF0\x9F\x98\x80"), (std::u32string{U'a', U'\U0001F600'}));
}

TEST(Utf8, MalformedBytesBecomeReplacementsAndAreReported) {
  const struct {
    const char* text;
    std::size_t letters;
  } cases[] = {
      {"\x80", 1},              // stray continuation
      {"\xD8", 1},              // truncated two-byte form
      {"\xE2\x82", 2},          // truncated three-byte form
      {"\xC0\xAF", 2},          // overlong
      {"\xED\xA0\x80", 3},      // surrogate
      {"\xF4\x90\x80\x80", 4},  // past U+10FFFF
      {"\xFF", 1},
  };
  for (const auto& c : cases) {
    // Starts true, so the check below proves that split itself cleared the flag.
    bool valid = true;
    const auto letters = utf8::split(c.text, &valid);
    EXPECT_FALSE(valid) << c.text;
    // Each bad byte yields its own U+FFFD, so the cut-off pair E2 82 gives 2 letters, not 1.
    EXPECT_EQ(letters.size(), c.letters) << c.text;
    EXPECT_EQ(letters[0], U'\uFFFD');
    EXPECT_FALSE(utf8::isValid(c.text));
  }
  EXPECT_TRUE(utf8::isValid("سلام"));
  EXPECT_TRUE(utf8::isValid(""));
  // 0x110000 is one past the last code point, so join writes the three bytes of U+FFFD instead.
  EXPECT_EQ(utf8::join(static_cast<char32_t>(0x110000)), "\xEF\xBF\xBD");
}

TEST(Utf8, DropInvalidKeepsOnlyWholeLetters) {
  const struct {
    const char* text;
    const char* kept;
  } cases[] = {
      {"سلام", "سلام"},
      {"\x80\xFF", ""},
      {"a\xD8", "a"},                                      // a letter cut off at the end
      {"\xD8\xB3\xE2\x82z", "سz"},                         // a truncated form in the middle
      {"\xED\xA0\x80!", "!"},                              // a surrogate
      {"x\xF0\x9F\x98\x80\xC0\xAF", "x\xF0\x9F\x98\x80"},  // an overlong after an emoji
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8::dropInvalid(c.text), c.kept) << c.text;
    EXPECT_TRUE(utf8::isValid(utf8::dropInvalid(c.text)));
  }
}

TEST(Utf8, DropLastTakesOffOneWholeLetter) {
  const struct {
    const char* text;
    const char* left;
  } cases[] = {
      {"", ""},       {"a", ""}, {"کتاب", "کتا"}, {"می\u200c", "می"}, {"a\xF0\x9F\x98\x80", "a"},
      {"ب\xFF", "ب"},  // a bad tail byte goes alone
  };
  // A letter here is one code point, so the zero-width non-joiner U+200C goes by itself and both
  // visible letters stay.
  for (const auto& c : cases) EXPECT_EQ(utf8::dropLast(c.text), c.left) << c.text;
}

}  // namespace
}  // namespace kalvor::engine
