"""VocabDoor: put the four words of each category into one window, by swapping
tiles (drag one onto another); the door set is known from the words shown."""
import re

from .common import board_over, tutorial_turn, won

_TILE = re.compile(r"/VdTile(\d+)$")


CANVAS_HEIGHT = 1920


def off_canvas(rect):
    x, y, w, h = rect
    return y + h < 0 or y > CANVAS_HEIGHT


def solved_windows(nodes):
    """The windows a solve has sent away: they drop off the bottom of the canvas.
    (A named header is no sign: the category hint names unsolved windows too.)"""
    return {int(m.group(1)) for n in nodes
            for m in [re.search(r"/VdWindow(\d)$", n.path)] if m and off_canvas(n.rect)}


def layout(nodes):
    """(window index -> {tile path: word} of the unsolved windows, by where each
    tile stands now; every word on the board). A solved window's tiles fly away
    with it and take no touch, but their words still tell which door set it is."""
    windows = {}
    solved = solved_windows(nodes)
    for n in nodes:
        m = re.search(r"/VdWindow(\d)$", n.path)
        if m and n.visible and int(m.group(1)) not in solved:
            windows[int(m.group(1))] = n.rect
    texts = {n.path[:-len("/Letter")]: n.text for n in nodes
             if n.path.endswith("/Letter") and n.text}
    tiles, words = {}, set()
    for n in nodes:
        if not (_TILE.search(n.path) and n.visible and n.path in texts):
            continue
        words.add(texts[n.path])
        if off_canvas(n.rect):
            continue
        cx, cy = n.rect[0] + n.rect[2] / 2, n.rect[1] + n.rect[3] / 2
        best = None
        for w, (x, y, ww, hh) in windows.items():
            d = abs(cx - (x + ww / 2)) + abs(cy - (y + hh / 2))
            if best is None or d < best[0]:
                best = (d, w)
        if best is not None:
            tiles.setdefault(best[1], {})[n.path] = texts[n.path]
    return tiles, words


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


def next_swap(tiles, groups):
    """(the two tiles to swap, why), or (None, None) while nothing is to be done."""
    swap = plan_swap(tiles, groups)
    if swap is not None:
        return swap, "a door word home"
    # A window dealt whole is only checked once a drop touches it: swap two of
    # its own tiles.
    swap = whole_window_swap(tiles, groups)
    return swap, "a whole window, to have it checked" if swap else None


def solve(game, words):
    for _ in range(120):
        if board_over(game, "VocabDoor"):
            return won(game)
        if tutorial_turn(game):
            continue
        tiles, shown = layout(game.tree())
        if len(shown) < 4:
            game.wait(0.5)
            continue
        groups = groups_for(words, shown)
        if not groups:
            game.log("no door set holds the words shown: %s" % " ".join(sorted(shown)))
            return False
        swap, why = next_swap(tiles, groups)
        if swap is None:
            game.wait(0.5)
            continue
        a, b = swap
        game.log("drag %s -> %s (%s)" % (a.rsplit("/", 1)[1], b.rsplit("/", 1)[1], why))
        game.drag(a, b)
        game.wait(0.9)
    return False
