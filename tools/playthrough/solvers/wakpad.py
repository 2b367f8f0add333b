"""Wakpad: the clue names a word; swap the row's tiles until it reads right to left.

The player reads the clue and the tiles, knows which word the clue describes
(the one the tiles can spell), and drags one tile onto another until the row
spells it. Every swap rests the tiles for half a second, so each drag is followed
by a short wait and a fresh look at the row.
"""
import re

from .common import next_swap, tutorial_turn

BOARD = "Wakpad/WakpadBoard"
_TILE = re.compile(r"^Wakpad/WakpadBoard/WakpadTiles/WakpadTile(\d+)$")
SWAP_REST = 0.45  # with the drag's own settle: a swap's half second and a frame
LOOK = 0.1        # between looks while the machine spins
ARRIVAL = 10      # game seconds the cross-fade to the board may take
GIVE_UP_AFTER = 240  # game seconds without a solved word: the board is a dead end


def letters_of(word):
    """The letters a tile row holds for a word: one a tile, spaces left out."""
    return [c for c in word if not c.isspace()]


def read_row(nodes):
    """The board as a player reads it: the clue and the tiles in reading order
    (rightmost first) as (path, letter)."""
    by_path = {n.path: n for n in nodes}
    tiles = []
    for n in nodes:
        if _TILE.match(n.path):
            letter = by_path.get(n.path + "/Letter")
            tiles.append((n.rect[0], n.path, (letter.text if letter else "") or ""))
    tiles.sort(key=lambda t: -t[0])
    clue = by_path.get(BOARD + "/WakpadClue")
    return {"clue": (clue.text if clue else "") or "",
            "tiles": [(path, letter) for _, path, letter in tiles]}


def answer_for(letters, candidates):
    """The word of `candidates` (the words the clue describes) that the tiles can
    spell, as its letters; None while the tiles hold other letters (a spin)."""
    wanted = sorted(letters)
    for word in sorted(candidates):
        if sorted(letters_of(word)) == wanted:
            return letters_of(word)
    return None


def solve(game, words):
    """Plays the Wakpad board on screen until its victory popup: True when every
    word was solved before the time ran out, False otherwise."""
    solved = 0
    timed_out = False
    last_answer = None
    start = progress_at = game.state()["time"]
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
            if st["hud"].get("Ticket", 0) > 0:
                game.log("Wakpad: time is up; one Ticket for more seconds")
                game.tap("#UnfinishedLevelPopupConfirm")
            else:
                timed_out = True
                game.log("Wakpad: time is up and no Ticket; giving up")
                game.tap("#UnfinishedLevelPopupCancel")
            game.wait(0.5)
            continue
        if st["time"] - progress_at > GIVE_UP_AFTER:
            game.log("Wakpad: no word solved for a long while; leaving by the back key")
            game.back()
            return False
        if tutorial_turn(game):
            continue
        row = read_row(game.tree())
        letters = [letter for _, letter in row["tiles"]]
        answer = answer_for(letters, words.described(row["clue"]))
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
        game.log(f"Wakpad: «{row['clue']}» — drag slot {j} onto slot {i}")
        game.drag(row["tiles"][j][0], row["tiles"][i][0])
        game.wait(SWAP_REST)
