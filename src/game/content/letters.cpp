/*
 * Looks up a letter's table entry by linear scan, with both Find overloads resting on IndexOf.
 */
#include "game/content/letters.h"

#include "engine/utf8.h"

namespace kalvor {

int Letters::IndexOf(std::string_view letter) const {
  for (std::size_t i = 0; i < allLetters.size(); ++i) {
    if (allLetters[i].letterText == letter) return static_cast<int>(i);
  }
  return -1;
}

// The pointer aims into allLetters, so resizing that vector invalidates it.
const Letters::Letter* Letters::Find(std::string_view letter) const {
  const int i = IndexOf(letter);
  return i < 0 ? nullptr : &allLetters[static_cast<std::size_t>(i)];
}

const Letters::Letter* Letters::Find(char32_t letter) const {
  return Find(engine::utf8::join(letter));
}

}  // namespace kalvor
