"""Wakpad: the clue names a word; swap the row's tiles until it reads right to left.

The player reads the clue and the tiles, knows which word of that length the clue
describes, and drags one tile onto another until the row spells it. Every swap
rests the tiles for half a second, so each drag is followed by a short wait and a
fresh look at the row.
"""
import re

BOARD = "Wakpad/WakpadBoard"
_TILE = re.compile(r"^Wakpad/WakpadBoard/WakpadTiles/WakpadTile(\d+)$")
SWAP_REST = 0.55  # a swap's half second, and a frame to spare
LOOK = 0.1        # between looks while the machine spins


def letters_of(word):
    """The letters a tile row holds for a word: one a tile, spaces left out."""
    return [c for c in word if not c.isspace()]


def read_row(nodes):
    """The board as a player reads it: the clue, the tiles in reading order
    (rightmost first) as (path, letter), and the seconds the ring shows."""
    by_path = {n.path: n for n in nodes}
    tiles = []
    for n in nodes:
        m = _TILE.match(n.path)
        if not m:
            continue
        letter = by_path.get(n.path + "/Letter")
        tiles.append((n.rect[0], n.path, letter.text if letter else ""))
    tiles.sort(key=lambda t: -t[0])
    clue = by_path.get(BOARD + "/WakpadClue")
    return {
        "clue": clue.text if clue else "",
        "tiles": [(path, letter) for _, path, letter in tiles],
    }


def answer_for(clue, letters, entries):
    """The word the clue describes that the tiles can spell, or None.

    `entries` are the content's described words ({"vocab", "description"}); the
    tiles must hold exactly the word's letters (during a spin they flash others)."""
    wanted = sorted(letters)
    for e in entries:
        if e["description"] == clue and sorted(letters_of(e["vocab"])) == wanted:
            return letters_of(e["vocab"])
    return None


def next_swap(current, answer):
    """(i, j): the slots whose tiles to swap next, or None when the row reads right.

    Slot i is the first letter out of place; j a later slot holding the letter i
    needs (not a tile already right), preferring one that wants i's letter back,
    so each swap puts one or two letters in place."""
    for i, (have, want) in enumerate(zip(current, answer)):
        if have == want:
            continue
        fits = [j for j in range(i + 1, len(current))
                if current[j] == want and current[j] != answer[j]]
        if not fits:
            return None
        both = [j for j in fits if answer[j] == have]
        return i, (both or fits)[0]
    return None


def swaps_to_solve(current, answer):
    """Every swap that turns `current` into `answer`, in order (for planning and tests)."""
    row = list(current)
    out = []
    while True:
        s = next_swap(row, answer)
        if s is None:
            return out, row == list(answer)
        i, j = s
        row[i], row[j] = row[j], row[i]
        out.append(s)


def _shown(by_path, path):
    """The node and every node above it are active."""
    while path:
        n = by_path.get(path)
        if n is None or not n.active:
            return False
        path = path.rpartition("/")[0]
    return True


ARRIVAL = 10       # game seconds the cross-fade to the board may take
GIVE_UP_AFTER = 240  # game seconds without a solved word: the board is a dead end


def solve(game, words):
    """Plays the Wakpad board on screen until its victory popup (True when every
    word was solved before the time ran out, False otherwise)."""
    solved = 0
    timed_out = False
    last_answer = None
    start = game.state()["time"]
    progress_at = start
    while True:
        st = game.state()
        popups = st["popups"]
        if "VictoryPopup" in popups:
            game.log(f"Wakpad: {solved} words solved, the victory popup is up")
            return not timed_out
        if st["board"] != "Wakpad" or st["fading"]:
            if st["time"] - start < ARRIVAL and solved == 0:
                game.wait(LOOK)  # the cross-fade to the board is still running
                continue
            game.log("Wakpad: the board is gone before its result")
            return False
        if "UnfinishedLevelPopup" in popups:
            timed_out = True
            if st["hud"].get("Ticket", 0) > 0:
                game.log("Wakpad: time is up; one Ticket for more seconds")
                game.tap("#UnfinishedLevelPopupConfirm")
                timed_out = False
            else:
                game.log("Wakpad: time is up and no Ticket; giving up")
                game.tap("#UnfinishedLevelPopupCancel")
            game.wait(0.5)
            continue
        if st["time"] - progress_at > GIVE_UP_AFTER:
            game.log("Wakpad: no word solved for a long while; leaving by the back key")
            game.back()
            return False
        nodes = game.tree()
        row = read_row(nodes)
        letters = [letter for _, letter in row["tiles"]]
        answer = answer_for(row["clue"], letters, words.described(len(letters)))
        if answer is None or letters == answer:
            if answer is not None and answer != last_answer:
                solved += 1
                last_answer = answer
                progress_at = st["time"]
                game.log(f"Wakpad: «{''.join(answer)}» reads right ({solved})")
            game.wait(LOOK)
            continue
        i, j = next_swap(letters, answer)
        # The tile holding the letter slot i wants goes onto slot i's tile.
        game.drag(row["tiles"][j][0], row["tiles"][i][0])
        game.log(f"Wakpad: «{row['clue']}» — the tile on slot {j} onto slot {i}")
        game.wait(SWAP_REST)
