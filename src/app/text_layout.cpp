/*
 * Turns a marked-up string into positioned glyphs and inline sprites. The text is first reduced to
 * plain UTF-8 with one placeholder per sprite tag, then cut into paragraphs; each is shaped whole
 * to learn its widths, wrapped in logical order, and shaped again line by line if it was cut.
 * Lines are placed from x = 0 and shifted for alignment at the end, when the block's width is
 * known. Byte offsets into the plain text tie the stages together: sprites, glyph clusters and
 * line spans are matched through them.
 */
#include "app/text_layout.h"

#include <fribidi.h>
#include <raqm.h>

#include <algorithm>
#include <map>
#include <memory>

#include "engine/utf8.h"

namespace kalvor::app {

namespace {

// Bytes of one code point in UTF-8 (texts here come from utf8::join, so valid).
std::size_t encodedLength(char32_t cp) {
  // For example U+06A9 takes 2 bytes and the sprite placeholder U+FFFC takes 3.
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

// `<sprite name="X">` (quotes optional) at `i`; the tag's length and name, or 0.
std::size_t matchSpriteTag(std::string_view s, std::size_t i, std::string& name) {
  constexpr std::string_view open = "<sprite";
  if (s.compare(i, open.size(), open) != 0) return 0;
  const auto close = s.find('>', i);
  if (close == std::string_view::npos) return 0;
  std::string_view inner = s.substr(i + open.size(), close - i - open.size());
  const auto key = inner.find("name=");
  if (key == std::string_view::npos) return 0;
  // For <sprite name="Coin"/> the value starts as "Coin"/ with its quotes; the slash is stripped,
  // then the quotes, leaving Coin, and the result is 21, the length of the whole tag.
  std::string_view value = inner.substr(key + 5);
  while (!value.empty() && (value.back() == ' ' || value.back() == '/')) value.remove_suffix(1);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  // A further attribute after the name leaves a quote or space in the value, so such a tag is
  // refused and stays in the text as written.
  if (value.empty() || value.find_first_of("\"' <") != std::string_view::npos) return 0;
  name = std::string(value);
  return close - i + 1;
}

struct Prepared {
  std::string plain;
  std::map<std::uint32_t, std::string> sprites;  // offset in plain -> name
};

// Letters collect in `run` and reach `plain` through flush(), so plain.size() is a usable byte
// offset only right after a flush.
Prepared prepare(std::string_view text) {
  Prepared p;
  p.plain.reserve(text.size());
  const std::u32string letters = engine::utf8::split(text);
  std::u32string run;  // letters not yet appended to plain
  auto flush = [&] {
    p.plain += engine::utf8::join(run);
    run.clear();
  };
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const char32_t c = letters[i];
    if (c == U'<') {
      // Tags are ASCII, so the letters read as bytes from here on.
      std::string ascii;
      // Stops at the first non-ASCII letter or after 256 letters, which bounds the work for a
      // stray '<'. Without a '>' nothing matches and the '<' is kept as an ordinary letter.
      for (std::size_t k = i; k < letters.size() && k < i + 256 && letters[k] < 0x80; ++k) {
        ascii += static_cast<char>(letters[k]);
        if (letters[k] == U'>') break;
      }
      std::string name;
      if (const auto len = matchSpriteTag(ascii, 0, name)) {
        // The pending letters must be in `plain` before its size is taken as the sprite's key: in
        // ab<sprite name=X> the key is 2, where the placeholder's first byte will go.
        flush();
        p.sprites[static_cast<std::uint32_t>(p.plain.size())] = std::move(name);
        run += kSpritePlaceholder;
        flush();
        // The loop's own ++i supplies the last step past the tag.
        i += len - 1;
        continue;
      }
    }
    // A written "\n" breaks the line like a real one.
    if (c == U'\\' && i + 1 < letters.size() && letters[i + 1] == U'n') {
      run += U'\n';
      ++i;
      continue;
    }
    // Dropped so that "\r\n" makes one break and no stray glyph.
    if (c == U'\r') continue;
    run += c;
  }
  flush();
  return p;
}

// The paragraph runs right to left unless its first strong letter is LTR.
bool isRightToLeft(std::string_view s) {
  for (const char32_t c : engine::utf8::split(s)) {
    const FriBidiCharType t = fribidi_get_bidi_type(static_cast<FriBidiChar>(c));
    if (t == FRIBIDI_TYPE_RTL || t == FRIBIDI_TYPE_AL) return true;
    if (t == FRIBIDI_TYPE_LTR) return false;
  }
  // Digits, spaces and punctuation are not strong letters, so a paragraph of these alone, or an
  // empty one, runs right to left.
  return true;
}

struct RaqmDeleter {
  void operator()(raqm_t* rq) const { raqm_destroy(rq); }
};

struct ShapedGlyph {
  FT_Face face;
  unsigned index;
  float advance;
  float xOffset;
  float yOffset;
  std::uint32_t cluster;  // offset in the shaped text
};

// Returns glyphs in visual order, left to right, with clusters as byte offsets into `s`. The
// font's pixel size must already be set. A raqm failure gives an empty list, which the caller lays
// out as a line without glyphs.
std::vector<ShapedGlyph> shape(Font& font, std::string_view s, bool rtl) {
  std::vector<ShapedGlyph> out;
  if (s.empty()) return out;
  std::unique_ptr<raqm_t, RaqmDeleter> rq(raqm_create());
  if (!rq || !raqm_set_text_utf8(rq.get(), s.data(), s.size()) ||
      !raqm_set_par_direction(rq.get(), rtl ? RAQM_DIRECTION_RTL : RAQM_DIRECTION_LTR) ||
      !raqm_set_language(rq.get(), "fa", 0, s.size()) ||
      !raqm_set_freetype_face(rq.get(), font.primary())) {
    return out;
  }
  // Runs of characters only a fallback face has are drawn with that face.
  std::size_t offset = 0;
  std::size_t runStart = 0;
  FT_Face run = font.primary();
  // The primary face already covers the whole text, so just the runs of other faces need a range.
  // Offsets are in bytes, as raqm expects for text set as UTF-8.
  auto endRun = [&](std::size_t end) {
    if (run != font.primary())
      raqm_set_freetype_face_range(rq.get(), run, runStart, end - runStart);
  };
  for (const char32_t c : engine::utf8::split(s)) {
    FT_Face face = font.faceFor(c);
    if (face != run) {
      endRun(offset);
      run = face;
      runStart = offset;
    }
    offset += encodedLength(c);
  }
  // The last run has no face change after it to close it.
  endRun(offset);
  if (!raqm_layout(rq.get())) return out;
  std::size_t count = 0;
  const raqm_glyph_t* glyphs = raqm_get_glyphs(rq.get(), &count);
  out.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    const auto& g = glyphs[k];
    // Raqm reports positions in 1/64 pixel: an advance of 1280 is 20 pixels.
    out.push_back({g.ftface, static_cast<unsigned>(g.index), static_cast<float>(g.x_advance) / 64.f,
                   static_cast<float>(g.x_offset) / 64.f, static_cast<float>(g.y_offset) / 64.f,
                   static_cast<std::uint32_t>(g.cluster)});
  }
  return out;
}

struct LineSpan {
  std::size_t begin;  // offsets in the paragraph
  std::size_t end;
};

// Greedy word wrap in logical order of the shaped paragraph; a word wider than
// the line keeps a line to itself.
std::vector<LineSpan> wrap(std::string_view para, const std::vector<ShapedGlyph>& shaped,
                           float maxWidth, const std::map<std::uint32_t, std::string>& sprites,
                           std::uint32_t paraOffset, float spriteAdvance) {
  // An empty paragraph still yields one span, so a blank line takes up its height.
  if (maxWidth <= 0 || para.empty()) return {{0, para.size()}};
  // Glyphs arrive in visual order but wrapping goes in logical order, so advances are summed at
  // the byte where their cluster starts. Bytes inside a letter stay 0.
  std::vector<float> advanceAt(para.size() + 1, 0.f);
  for (const auto& g : shaped) {
    const bool sprite = sprites.count(paraOffset + g.cluster) != 0;
    advanceAt[g.cluster] += sprite ? spriteAdvance : g.advance;
  }
  auto width = [&](std::size_t b, std::size_t e) {
    float w = 0;
    for (std::size_t i = b; i < e; ++i) w += advanceAt[i];
    return w;
  };
  std::vector<LineSpan> lines;
  std::size_t lineBegin = 0;
  std::size_t lastBreak = std::string_view::npos;  // a space inside the current line
  // Runs one past the end so that the last word is tested like the others.
  for (std::size_t i = 0; i <= para.size(); ++i) {
    if (i < para.size() && para[i] != ' ') continue;
    // [lineBegin, i) ends at a word end.
    if (width(lineBegin, i) > maxWidth && lastBreak != std::string_view::npos) {
      lines.push_back({lineBegin, lastBreak});
      lineBegin = lastBreak + 1;
    }
    lastBreak = i;
  }
  lines.push_back({lineBegin, para.size()});
  return lines;
}

}  // namespace

TextBlock layoutText(Font& font, std::string_view text, const TextStyle& style) {
  // Must come first: the line metrics and the shaping below depend on the size set here.
  font.setPixelSize(style.pixelSize);
  Prepared prepared = prepare(text);
  TextBlock block;
  block.plainText = std::move(prepared.plain);
  // A view into the block's own string, taken after the move; plainText must not change while the
  // loop runs.
  const std::string_view plain = block.plainText;

  // At 48 pixels and the default scale a sprite is 52.8 wide with 4.8 of padding, so it advances
  // the pen by 57.6.
  const float spriteSize = static_cast<float>(style.pixelSize) * style.spriteScale;
  const float spritePad = static_cast<float>(style.pixelSize) * 0.1f;
  const float spriteAdvance = spriteSize + spritePad;
  const float lineStep = font.lineHeight() * style.lineSpacing;

  std::size_t paraBegin = 0;
  while (true) {
    const auto nl = plain.find('\n', paraBegin);
    std::size_t paraEnd = nl == std::string_view::npos ? plain.size() : nl;
    // Taken before the trimming below. In "a \nb" the trimmed end plus one would land on the
    // newline again and add a blank line.
    const std::size_t nextPara = paraEnd + 1;
    // Spaces at a line's ends (" \n " in the door text) would push it off its alignment.
    while (paraBegin < paraEnd && plain[paraBegin] == ' ') ++paraBegin;
    while (paraEnd > paraBegin && plain[paraEnd - 1] == ' ') --paraEnd;
    const std::string_view para = plain.substr(paraBegin, paraEnd - paraBegin);
    const bool rtl = isRightToLeft(para);
    const std::vector<ShapedGlyph> shapedPara = shape(font, para, rtl);
    for (LineSpan span : wrap(para, shapedPara, style.maxWidth, prepared.sprites,
                              static_cast<std::uint32_t>(paraBegin), spriteAdvance)) {
      // Runs of spaces can still meet a wrap.
      const bool whole = span.begin == 0 && span.end == para.size();
      while (span.begin < span.end && para[span.begin] == ' ') ++span.begin;
      while (span.end > span.begin && para[span.end - 1] == ' ') --span.end;
      // Span offsets count from the paragraph, while sprites and the stored clusters count from
      // the start of `plain`.
      const std::size_t lineOffset = paraBegin + span.begin;
      const std::string_view lineText = plain.substr(lineOffset, span.end - span.begin);
      TextLine line;
      line.rightToLeft = rtl;
      line.baseline = font.ascender() + lineStep * static_cast<float>(block.lines.size());
      float pen = 0;
      // A paragraph that is one line as it stands is drawn as it was shaped.
      const bool asShaped = whole && lineText.size() == para.size();
      std::vector<ShapedGlyph> shapedLine;
      // A cut line is shaped anew because its visual order and joined letter forms depend on the
      // text it holds.
      if (!asShaped) shapedLine = shape(font, lineText, rtl);
      const auto& glyphs = asShaped ? shapedPara : shapedLine;
      for (const ShapedGlyph& g : glyphs) {
        const auto cluster = static_cast<std::uint32_t>(lineOffset + g.cluster);
        // The placeholder's own glyph is dropped in favour of the sprite. A U+FFFC typed in the
        // text has no entry here and is drawn as a normal glyph.
        if (const auto it = prepared.sprites.find(cluster); it != prepared.sprites.end()) {
          // Half the padding goes on either side. The square reaches 0.8 of its size above the
          // baseline and 0.2 below.
          line.sprites.push_back({it->second, pen + spritePad / 2,
                                  line.baseline - spriteSize * 0.8f, spriteSize, cluster});
          pen += spriteAdvance;
          continue;
        }
        // Font offsets point up and block coordinates point down, hence the minus on y.
        line.glyphs.push_back(
            {g.face, g.index, pen + g.xOffset, line.baseline - g.yOffset, cluster});
        pen += g.advance;
      }
      line.width = pen;
      block.width = std::max(block.width, pen);
      block.lines.push_back(std::move(line));
    }
    if (nl == std::string_view::npos) break;
    paraBegin = nextPara;
  }

  // Short text aligns within the full box, while a word wider than the box widens the block
  // instead.
  if (style.maxWidth > 0) block.width = std::max(block.width, style.maxWidth);
  // In a block 300 wide, a line of 120 moves by 180 for Right and by 90 for Center.
  for (TextLine& line : block.lines) {
    float shift = 0;
    switch (style.align) {
      case TextAlign::Right:
        shift = block.width - line.width;
        break;
      case TextAlign::Center:
        shift = (block.width - line.width) / 2;
        break;
      case TextAlign::Left:
        shift = 0;
        break;
    }
    for (auto& g : line.glyphs) g.x += shift;
    for (auto& s : line.sprites) s.x += shift;
  }
  const auto lines = static_cast<float>(std::max<std::size_t>(block.lines.size(), 1));
  // Line spacing counts between baselines, so three lines add two steps to the height of one.
  block.height = font.ascender() + font.descender() + lineStep * (lines - 1);
  return block;
}

}  // namespace kalvor::app
