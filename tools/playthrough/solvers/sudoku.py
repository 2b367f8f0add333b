"""The letter sudoku: sixteen dealt letters, four row words and four column words.

The player knows the squares: the sixteen letters on the grid are those of exactly
one square, and that square says where each belongs. Each swap is one of the
board's thirty moves; swapping a letter into a place that wants it never costs
more than fifteen, and a green (solved) tile is never moved.
"""
import re

from .common import next_swap, tutorial_turn

BOARD = "Sudoku/SudokuBoard"
GRID = BOARD + "/SdGrid"
_CELL = re.compile(r"^Sudoku/SudokuBoard/SdGrid/SdCell(\d+)$")
_TILE = re.compile(r"^Sudoku/SudokuBoard/SdGrid/SdTile(\d+)$")
SWAP_REST = 0.5  # with the drag's own settle: a swap's half second, and a little more
LOOK = 0.25      # between looks while the tiles are dealt


def _centre(rect):
    x, y, w, h = rect
    return x + w / 2, y + h / 2


def read_grid(nodes):
    """The letter on each grid place 0..15 (0 top-left, 3 top-right), "" for an
    empty or missing place: each tile stands on the cell its centre is in."""
    by_path = {n.path: n for n in nodes}
    cells = {}
    for n in nodes:
        m = _CELL.match(n.path)
        if m:
            cells[int(m.group(1))] = n.rect
    grid = [""] * 16
    for n in nodes:
        if not _TILE.match(n.path):
            continue
        letter = by_path.get(n.path + "/Letter")
        cx, cy = _centre(n.rect)
        for g, (x, y, w, h) in cells.items():
            if x <= cx <= x + w and y <= cy <= y + h and 0 <= g < 16:
                grid[g] = (letter.text if letter else "") or ""
                break
    return grid


def square_for(grid, squares):
    """The square (its sixteen letters by place) whose letters the grid holds, or None."""
    if any(not c for c in grid):
        return None
    wanted = sorted(grid)
    for s in squares:
        if sorted(s) == wanted:
            return list(s)
    return None


ARRIVAL = 10         # game seconds the cross-fade to the board may take
DEAL_AT_MOST = 20    # game seconds the deal may take before the square is read
STALL_LOOKS = 8      # looks after a swap that changed nothing before it is tried again


def _cell(g):
    return f"{GRID}/SdCell{g}"


def solve(game, words):
    """Plays the sudoku on screen until its victory popup (True), or until the
    moves are spent and the notice leads back to the map (False)."""
    start = game.state()["time"]
    squares = [sq["tableContent"] for sq in words.raw("sudoku.json").get("sodoko", [])]
    target = None
    previous = None
    same = 0
    while True:
        st = game.state()
        if "VictoryPopup" in st["popups"]:
            game.log("Sudoku: every line reads right; the victory popup is up")
            return True
        if st["board"] != "Suduko" or st["fading"]:
            if st["time"] - start < ARRIVAL and target is None:
                game.wait(LOOK)
                continue
            game.log("Sudoku: the board is gone before its result")
            return False
        if tutorial_turn(game):
            continue
        if game.find(BOARD + "/SdOutOfMoves/Panel/SdOutOfMovesBack") is not None:
            game.log("Sudoku: the moves are spent; back to the map")
            game.tap(BOARD + "/SdOutOfMoves/Panel/SdOutOfMovesBack")
            return False
        grid = read_grid(game.tree())
        if target is None:
            target = square_for(grid, squares)
            if target is None or grid != previous:
                # Still dealing: a row spins through the alphabet until it stops.
                if st["time"] - start > ARRIVAL + DEAL_AT_MOST:
                    game.log("Sudoku: the grid holds no square's letters; leaving")
                    game.back()
                    return False
                target = None
                previous = grid
                game.wait(LOOK)
                continue
            game.log("Sudoku: the square is " + " ".join(
                "".join(target[r * 4 + c] for c in (3, 2, 1, 0)) for r in range(4)))
            previous = None
        swap = next_swap(grid, target)
        if swap is None:
            game.wait(LOOK)  # the last lines' effects run before the victory popup
            continue
        if grid == previous:
            same += 1
            if same < STALL_LOOKS:
                game.wait(LOOK)  # the last swap's tiles are still resting
                continue
        same = 0
        previous = grid
        a, b = swap
        game.log(f"Sudoku: «{grid[b]}» from place {b} to place {a}")
        game.drag(_cell(b), _cell(a))
        game.wait(SWAP_REST)
