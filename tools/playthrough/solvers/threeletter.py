"""ThreeLetter: the framed row shows two letters of a word, the strip its meaning;
pick the third letter from the five buttons before the 32 seconds run out.

The hint strip is filled in the same moment the buttons stop spinning, so the
player picks only when the strip describes the word on the framed row: a pick
during the spin would read a random letter and end the machine.
"""
import re

from .common import tutorial_turn

BOARD = "ThreeLetter/ThreeLettersBoard"
_TILE = re.compile(r"^ThreeLetter/ThreeLettersBoard/TlRows/TlRow(\d+)/TlTileSlot(\d+)/TlTile\d+_\d+/Letter$")
_ANSWER = re.compile(r"^ThreeLetter/ThreeLettersBoard/TlAnswer(\d+)/Letter$")
LOOK = 0.1        # between looks while the buttons spin
AFTER_PICK = 0.3  # the row's green wave before the next word comes up


def read_machine(nodes):
    """The framed row's first two letters (None when no row waits for its third),
    the hint strip's text and the five buttons' letters (0 is the rightmost)."""
    rows = {}
    answers = {}
    hint = ""
    for n in nodes:
        m = _TILE.match(n.path)
        if m:
            rows.setdefault(int(m.group(1)), {})[int(m.group(2))] = n.text or ""
            continue
        m = _ANSWER.match(n.path)
        if m:
            answers[int(m.group(1))] = n.text or ""
            continue
        if n.path == BOARD + "/TlHintStrip/TlHint":
            hint = n.text or ""
    waiting = [r for r, t in sorted(rows.items()) if t.get(0) and t.get(1) and not t.get(2)]
    first_two = (rows[waiting[0]][0], rows[waiting[0]][1]) if len(waiting) == 1 else None
    return {
        "first_two": first_two,
        "hint": hint,
        "answers": [answers.get(k, "") for k in range(5)],
    }


def pick(first_two, answers, candidates):
    """The button to tap (0..4), or None while the buttons are not yet the word's.

    `candidates` are the words the hint strip describes; the word is the one of
    three letters that starts with the framed row's two letters."""
    if not first_two:
        return None
    for word in sorted(candidates):
        w = list(word)
        if len(w) == 3 and (w[0], w[1]) == tuple(first_two) and w[2] in answers:
            return answers.index(w[2])
    return None


ARRIVAL = 10         # game seconds the cross-fade to the machine may take
MACHINE_AT_MOST = 60  # the machine runs 32 s; a machine still on after this is stuck
COLLECT = "LoadingAndPopups/ItemCollectPopup"


COLLECT_GROWS = 1.0  # the «دریافت» button grows in before it takes a tap
COLLECT_AGAIN = 5    # a tap that was not taken is tried again after this long


def collect_catches(game, who="ThreeLetter"):
    """The collection popup of a machine's batch: «دریافت» credits it (a chest is
    opened first with a tap) and the game goes back to the screen it came from."""
    seen_at = tapped_at = None
    for _ in range(240):
        st = game.state()
        if "ItemCollectPopup" not in st["popups"]:
            if st["board"] is None and not st["fading"]:
                return True
        else:
            if game.find(COLLECT + "/CollectButton") is not None:
                seen_at = st["time"] if seen_at is None else seen_at
                if st["time"] - seen_at >= COLLECT_GROWS and (
                        tapped_at is None or st["time"] - tapped_at > COLLECT_AGAIN):
                    game.log(f"{who}: «دریافت»")
                    game.tap(COLLECT + "/CollectButton")
                    tapped_at = st["time"]
            elif game.find(COLLECT + "/ChestHint") is not None:
                game.tap(COLLECT + "/NextButton")
        game.wait(0.25)
    game.log(f"{who}: the collection popup never closed")
    return False


def solve(game, words):
    """Picks the third letter of every word until the machine shuts down, then
    collects the catches. True when the catches came in."""
    start = game.state()["time"]
    answered = set()
    right = 0
    while True:
        st = game.state()
        if "ItemCollectPopup" in st["popups"]:
            game.log(f"ThreeLetter: the machine is off after {right} right picks")
            return collect_catches(game)
        if st["board"] != "ThreeLetter" or st["fading"]:
            if st["time"] - start < ARRIVAL and right == 0:
                game.wait(LOOK)
                continue
            game.log("ThreeLetter: the machine is gone before its catches")
            return False
        if st["time"] - start > ARRIVAL + MACHINE_AT_MOST:
            game.log("ThreeLetter: the machine never switched off; leaving by the back key")
            game.back()
            return False
        if tutorial_turn(game):
            continue
        m = read_machine(game.tree())
        key = (m["first_two"], m["hint"])
        k = None if key in answered else pick(m["first_two"], m["answers"],
                                               words.described(m["hint"]))
        if k is None:
            game.wait(LOOK)
            continue
        answered.add(key)
        game.log(f"ThreeLetter: «{m['hint']}» — «{''.join(m['first_two'])}{m['answers'][k]}»"
                 f" (button {k})")
        game.tap(f"{BOARD}/TlAnswer{k}", settle=0)
        if read_machine(game.tree())["first_two"] == m["first_two"]:
            # The tap did not land (the row still waits): the same word again.
            answered.discard(key)
        else:
            right += 1
        game.wait(AFTER_PICK)
