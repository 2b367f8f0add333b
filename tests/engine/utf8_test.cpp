#include "engine/utf8.h"

#include <gtest/gtest.h>

namespace kalvor::engine {
namespace {

TEST(Utf8, SplitsPersianWordsIntoLettersAndJoinsThemBack) {
  const std::string word = "کتاب";
  const std::u32string letters = utf8::split(word);
  EXPECT_EQ(letters, (std::u32string{U'\u06A9', U'\u062A', U'\u0627', U'\u0628'}));
  EXPECT_EQ(utf8::join(letters), word);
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
    bool valid = true;
    const auto letters = utf8::split(c.text, &valid);
    EXPECT_FALSE(valid) << c.text;
    EXPECT_EQ(letters.size(), c.letters) << c.text;
    EXPECT_EQ(letters[0], U'\uFFFD');
    EXPECT_FALSE(utf8::isValid(c.text));
  }
  EXPECT_TRUE(utf8::isValid("سلام"));
  EXPECT_TRUE(utf8::isValid(""));
  EXPECT_EQ(utf8::join(static_cast<char32_t>(0x110000)), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace kalvor::engine
