#pragma once

// The letter table. Its order is fixed: the first 34 entries are the letters
// that flash during spins, and some boards use positions in it. The pictures
// are drawn from the font by the renderer, so an entry holds only its letter.

#include <string>
#include <string_view>
#include <vector>

#include "engine/json_record.h"

namespace kalvor {

struct Letters {
  struct Letter {
    std::string letterText;  // one code point, UTF-8
  };

  std::vector<Letter> allLetters;

  // Position of the first entry whose letterText equals `letter`, or -1.
  int IndexOf(std::string_view letter) const;
  // The first entry whose letterText equals `letter`, or null (no picture).
  const Letter* Find(std::string_view letter) const;
  const Letter* Find(char32_t letter) const;
};

KALVOR_JSON_RECORD(Letters::Letter, Nulls::Keep, letterText)
KALVOR_JSON_RECORD(Letters, Nulls::Keep, allLetters)

}  // namespace kalvor
