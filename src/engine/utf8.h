#pragma once

// Words are UTF-8 std::string; a letter is one code point. This is the one
// place that splits a word into its letters and joins letters back.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kalvor::engine::utf8 {

// The code points of `text`. A malformed sequence (stray continuation byte,
// truncated or overlong form, surrogate, value past U+10FFFF) becomes one
// U+FFFD per bad byte and clears *valid when given.
std::u32string split(std::string_view text, bool* valid = nullptr);

// The UTF-8 form of the letters; a value that is no code point becomes U+FFFD.
std::string join(std::u32string_view letters);
std::string join(char32_t letter);

// Each letter as its own UTF-8 text ("کتاب" -> {"ک", "ت", "ا", "ب"}).
std::vector<std::string> letterTexts(std::string_view text);

// Number of letters (code points).
std::size_t length(std::string_view text);

bool isValid(std::string_view text);

// `text` without its malformed bytes (typed or pasted text: a bad byte is
// dropped, not shown as U+FFFD).
std::string dropInvalid(std::string_view text);

// `text` without its last letter (a malformed tail byte counts as one).
std::string dropLast(std::string_view text);

}  // namespace kalvor::engine::utf8
