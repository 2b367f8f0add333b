"""VocabDoor: put the four words of each category into one window, by swapping
tiles (drag one onto another); the door set is known from the words shown."""
import re

from .common import board_over, tutorial_turn, won

_TILE = re.compile(r"/VdTile(\d+)$")


CANVAS_HEIGHT = 1920


def solved_windows(game):
    """The windows a solve has sent away: they drop off the bottom of the canvas.
    (A named header is no sign: the category hint names unsolved windows too.)"""
    out = set()
    for n in game.tree():
        m = re.search(r"/VdWindow(\d)$", n.path)
        if m:
            x, y, w, h = n.rect
            if y + h < 0 or y > CANVAS_HEIGHT:
                out.add(int(m.group(1)))
    return out


def layout(game):
    """Window index -> {tile path: word}, by where each tile stands now; the
    solved windows are left out."""
    windows = {}
    solved = solved_windows(game)
    for n in game.tree():
        m = re.search(r"/VdWindow(\d)$", n.path)
        if m and n.visible and int(m.group(1)) not in solved:
            windows[int(m.group(1))] = n.rect
    tiles = {}
    for n in game.tree():
        if _TILE.search(n.path) and n.visible:
            letter = game.find(n.path + "/Letter", visible=False)
            cx, cy = n.rect[0] + n.rect[2] / 2, n.rect[1] + n.rect[3] / 2
            best = None
            for w, (x, y, ww, hh) in windows.items():
                d = abs(cx - (x + ww / 2)) + abs(cy - (y + hh / 2))
                if best is None or d < best[0]:
                    best = (d, w)
            if best is not None and letter and letter.text:
                tiles.setdefault(best[1], {})[n.path] = letter.text
    return tiles


def groups_for(words, shown):
    """The categories whose words are on the door: [set of four words] + the rest."""
    best = None
    for series in words.door_sets:
        groups = [set(s["words"]) for s in series if set(s["words"]) <= shown]
        if best is None or len(groups) > len(best):
            best = groups
    if not best:
        return []
    rest = set(shown)
    for g in best:
        rest -= g
    if len(rest) == 4:
        best.append(rest)
    return best


def plan_swap(tiles, groups):
    """One swap that brings a window nearer its group, or None when all stand."""
    wins = sorted(tiles)
    # Each window takes the group it holds most of.
    taken, target = set(), {}
    pairs = sorted(((-len(set(tiles[w].values()) & g), w, i) for w in wins
                    for i, g in enumerate(groups)))
    for score, w, i in pairs:
        if w in target or i in taken:
            continue
        target[w] = i
        taken.add(i)
    for w in wins:
        if w not in target:
            continue
        g = groups[target[w]]
        wrong = [p for p, word in tiles[w].items() if word not in g]
        if not wrong:
            continue
        for other in wins:
            if other == w:
                continue
            for p, word in tiles[other].items():
                if word in g:
                    return wrong[0], p
    return None


def whole_window_swap(tiles, groups):
    """Two tiles of an unsolved window that already holds a whole group, or None."""
    for w in sorted(tiles):
        held = set(tiles[w].values())
        paths = sorted(tiles[w])
        if len(paths) >= 2 and any(held == g for g in groups):
            return paths[0], paths[1]
    return None


def solve(game, words):
    for _ in range(120):
        if board_over(game, "VocabDoor"):
            return won(game)
        if tutorial_turn(game):
            continue
        tiles = layout(game)
        shown = {w for t in tiles.values() for w in t.values()}
        if len(shown) < 4:
            game.wait(0.5)
            continue
        groups = groups_for(words, shown)
        if not groups:
            game.log("no door set holds the words shown: %s" % " ".join(sorted(shown)))
            return False
        swap = plan_swap(tiles, groups)
        why = "a door word home"
        if swap is None:
            # A window dealt whole is only checked once a drop touches it:
            # swap two of its own tiles.
            swap = whole_window_swap(tiles, groups)
            why = "a whole window, to have it checked"
        if swap is None:
            game.wait(0.5)
            continue
        a, b = swap
        game.log("drag %s -> %s (%s)" % (a.rsplit("/", 1)[1], b.rsplit("/", 1)[1], why))
        game.drag(a, b)
        game.wait(0.9)
    return False
