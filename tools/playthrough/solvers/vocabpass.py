"""VocabPass: turn each letter column so the centre line spells a word the
shown clue describes (or, without clues, any word of the level)."""
import re

from .common import board_over, tutorial_turn, won

_TILE = re.compile(r"VpTile(\d+)_(\d+)$")


def columns(game):
    """Column k (0 = the first letter, rightmost) -> [letter of tile p]."""
    cols = {}
    for n in game.tree():
        m = _TILE.search(n.path)
        if m and n.visible:
            letter = game.find(n.path + "/Letter", visible=False)
            cols.setdefault(int(m.group(1)), {})[int(m.group(2))] = letter.text if letter else ""
    return [[c[p] for p in sorted(c)] for _, c in sorted(cols.items())]


def clues(game):
    """The clue texts, the one nearest the middle of the clue strip first."""
    strip = game.find("#VpQuestions")
    mid = strip.rect[0] + strip.rect[2] / 2 if strip else 0
    found = []
    for n in game.tree():
        if n.name == "Clue" and "QuestionBox" in n.path and n.text:
            box = game.find(n.path.rsplit("/", 1)[0], visible=False)
            x = box.rect[0] + box.rect[2] / 2 if box else 0
            found.append((abs(x - mid), n.text))
    return [text for _, text in sorted(found)]


def candidates(game, words, cols):
    fits = lambda w: len(w) == len(cols) and all(w[k] in cols[k] for k in range(len(cols)))
    out = []
    for clue in clues(game):
        for w in sorted(words.described(clue)):
            if fits(w) and w not in out:
                out.append(w)
    if not out:
        out = sorted(w for w in words.by_length.get(len(cols), ()) if fits(w))
    return out


def on_line(game, k):
    """The tile of column k on the centre line, or None."""
    line = game.find("#VpCenterLine")
    if line is None:
        return None
    top, bottom = line.rect[1], line.rect[1] + line.rect[3]
    for n in game.tree():
        m = _TILE.search(n.path)
        if m and n.visible and int(m.group(1)) == k:
            cy = n.rect[1] + n.rect[3] / 2
            if top < cy < bottom:
                return int(m.group(2))
    return None


def spell(game, word, cols):
    """A column turns one tile at a time, as a finger drags the tile next to
    the line onto it (a tile far off the machine's window takes no touch)."""
    for k, letter in enumerate(word):
        want = cols[k].index(letter)
        for _ in range(len(cols[k]) + 1):
            cur = on_line(game, k)
            if cur is None or cur == want:
                break
            step = cur + (1 if want > cur else -1)
            game.log("drag #VpTile%d_%d -> #VpCenterLine (towards letter %d of %s)" %
                     (k, step, k + 1, word))
            game.drag("#VpTile%d_%d" % (k, step), "#VpCenterLine")
            if board_over(game, "VocabPass"):
                return


def remaining(game):
    n = game.find("#VpRemaining")
    return n.text if n else None


def solve(game, words):
    tried = set()
    next_taps = hints = 0
    for _ in range(200):
        if board_over(game, "VocabPass"):
            return won(game)
        if tutorial_turn(game):
            continue
        cols = columns(game)
        if not cols:
            game.wait(0.5)
            continue
        todo = [w for w in candidates(game, words, cols) if w not in tried]
        if not todo:
            tried.clear()
            # Every known word was tried on every clue: the whole-word hint
            # (free) shows the word of the clue on view.
            if next_taps > len(clues(game)) and game.find("#VpWordHint") and hints < 3:
                hints += 1
                next_taps = 0
                game.log("tap #VpWordHint (no known word counts here)")
                game.tap("#VpWordHint")
                game.wait(2)
                continue
            # Every word of the clue shown was tried: the next clue.
            if game.find("#VpNextBox"):
                next_taps += 1
                game.log("tap #VpNextBox (the next clue)")
                game.tap("#VpNextBox")
                game.wait(1)
                continue
            game.log("no word fits the columns")
            return False
        before = remaining(game)
        word = todo[0]
        tried.add(word)
        spell(game, word, cols)
        game.wait(1.5)
        if remaining(game) != before:
            tried.clear()
            next_taps = 0
    return False
