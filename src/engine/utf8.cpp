/*
 * Converts between UTF-8 bytes and code points. Reading goes through next, which split,
 * dropInvalid and dropLast call in a loop; it moves at least one byte even on failure, so those
 * loops end on broken input too. Writing goes through append. A letter here is one code point, so
 * a base character and a combining mark count as two.
 */
#include "engine/utf8.h"

namespace kalvor::engine::utf8 {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at text[i]; advances i. Returns false on a malformed sequence
// (then i has moved past the first byte only).
bool next(std::string_view text, std::size_t& i, char32_t& out) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    out = lead;
    ++i;
    return true;
  }
  int extra;
  char32_t value;
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    value = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    value = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    value = lead & 0x07;
    minimum = 0x10000;
  } else {
    ++i;
    return false;
  }
  if (i + static_cast<std::size_t>(extra) >= text.size()) {
    // The text ends inside the sequence. Only the lead byte is skipped, so the bytes after it are
    // judged by themselves.
    ++i;
    return false;
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char c = byte(i + static_cast<std::size_t>(k));
    if ((c & 0xC0) != 0x80) {
      ++i;
      return false;
    }
    // Each following byte adds six bits: E2 82 AC starts with 2, becomes 0x82, then 0x20AC.
    value = (value << 6) | (c & 0x3F);
  }
  // Refuses overlong forms, values past the last code point and surrogates. C0 80 decodes to 0,
  // below the minimum 0x80 for two bytes, so it is malformed.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++i;
    return false;
  }
  i += static_cast<std::size_t>(extra) + 1;
  out = value;
  return true;
}

void append(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::u32string split(std::string_view text, bool* valid) {
  std::u32string out;
  out.reserve(text.size());
  bool ok = true;
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t c = 0;
    if (next(text, i, c)) {
      out.push_back(c);
    } else {
      ok = false;
      // One replacement for each skipped byte: a text ending in E2 82 gets two.
      out.push_back(kReplacement);
    }
  }
  if (valid) *valid = ok;
  return out;
}

std::string join(std::u32string_view letters) {
  std::string out;
  out.reserve(letters.size() * 2);
  for (char32_t c : letters) append(out, c);
  return out;
}

std::string join(char32_t letter) {
  std::string out;
  append(out, letter);
  return out;
}

std::vector<std::string> letterTexts(std::string_view text) {
  std::vector<std::string> out;
  for (char32_t c : split(text)) out.push_back(join(c));
  return out;
}

std::size_t length(std::string_view text) { return split(text).size(); }

bool isValid(std::string_view text) {
  bool ok = true;
  split(text, &ok);
  return ok;
}

std::string dropInvalid(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    char32_t c = 0;
    // Copies the original bytes of a good sequence; a byte that fails adds nothing.
    if (next(text, i, c)) out.append(text.substr(start, i - start));
  }
  return out;
}

// last holds the start of the latest sequence, where the text is cut. An empty text stays empty,
// and a malformed byte at the end goes alone.
std::string dropLast(std::string_view text) {
  std::size_t last = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    last = i;
    char32_t c = 0;
    next(text, i, c);
  }
  return std::string(text.substr(0, last));
}

}  // namespace kalvor::engine::utf8
