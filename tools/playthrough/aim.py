"""Where to send the piece: the map as a player who wants to win reads it.

From `state()["map"]` (points, items, puzzles, conditions, checkpoints,
links) and the points' heights from `dump`, the planner works out where each
face of the die would take the piece, how many rolls on average each point is
from the next wanted puzzle (portals throw the piece back to the nearest
checkpoint below them; a closed door sends it back to the start), and from
that: the road at a fork, whether a golden die's exact face is worth it,
whether a golden pin before a portal stretch saves rolls, and which checkpoint
on screen is a free jump closer to the goal.
"""

# The normal die's weights, faces 1 to 6.
FACE_WEIGHTS = {1: 23, 2: 23, 3: 23, 4: 23, 5: 5, 6: 3}
TOTAL_WEIGHT = float(sum(FACE_WEIGHTS.values()))

# The boards worth heading for. A ThreeLetter point is played when the piece
# lands on it, but never sought: it costs a Ticket each time, it is never
# solved, and its machine returns to the stairs.
PLAYABLE = ("VocabPass", "Wakpad", "Suduko", "VocabDoor")

# A landing worth a little although it is no goal: a puzzle to play, an item.
BONUS_PUZZLE = 0.3
BONUS_ITEM = 0.05

GOLDEN_ROLL_COINS = 300  # the golden-dice popup's price without a golden die

NO_WAY = 99.0          # rolls from a point that can reach no goal
TRIES_PER_PUZZLE = 3   # a board entered this often without a full win is no goal any more
RETRIED = ("Wakpad", "Suduko", "VocabPass")  # boards that may end without their win

# The part of the map a tap can reach around the camera (world units; the
# roll button and the bottom indicators cover the lower part of the screen).
TAP_BELOW, TAP_ABOVE = 2.6, 4.4


class Board:
    """One map as the planner sees it at one moment."""

    def __init__(self, state, heights, tries=None, bounds=None, door_closed=False):
        m = state["map"]
        self.state = state
        self.map_id = m["id"]
        self.points = {p["id"]: p for p in m["points"]}
        self.current = m["current"]
        self.heights = heights
        self.bounds = bounds
        self.tries = tries or {}
        self.door_closed = door_closed  # the door said so, and no star came since
        self.goals = self._goals()
        self.extra_checkpoints = set()
        self._cost = None

    # ---- what the player wants
    def door_open(self):
        """The door opens once the map's VocabPass stars are in (other puzzles' stars may
        open it sooner; the player tries it once no VocabPass is left to play)."""
        return not self.door_closed and not any(
            p["puzzle"] == "VocabPass" and self.open_puzzle(p) for p in self.points.values())

    def open_puzzle(self, p):
        """An unsolved puzzle the player would play if the piece stood on it."""
        if not p["puzzle"] or p["condition"] == "Solved":
            return False
        if (p["puzzle"] in RETRIED and
                self.tries.get((self.map_id, p["id"]), 0) >= TRIES_PER_PUZZLE):
            return False
        if p["puzzle"] == "VocabDoor" and not self.door_open():
            return False
        return p["puzzle"] in PLAYABLE and p["condition"] == "None"

    def _goals(self):
        pts = self.points.values()
        t = self.state["tutorial"]
        if not t["complete"] and t["phase"] == 14:
            # The tutorial has just sent the player to find a Wakpad.
            wakpads = {p["id"] for p in pts if p["puzzle"] == "Wakpad" and self.open_puzzle(p)}
            if wakpads:
                return wakpads
        goals = {p["id"] for p in pts if p["puzzle"] == "VocabPass" and self.open_puzzle(p)}
        if not goals:
            goals = {p["id"] for p in pts if p["puzzle"] == "VocabDoor" and self.open_puzzle(p)}
        return goals

    def bonus(self, pid):
        p = self.points[pid]
        if self.open_puzzle(p):
            return BONUS_PUZZLE
        if p["condition"] == "None" and p["item"] not in ("EmptyPoint", "Portal", "Checkpoint",
                                                          "Puzzle", "TutorialActionPoint"):
            return BONUS_ITEM
        return 0.0

    # ---- where the piece goes
    def is_checkpoint(self, pid):
        return self.points[pid]["checkpoint"] or pid in self.extra_checkpoints

    def after_landing(self, pid):
        """Where the piece ends up once the point it stops on has acted."""
        p = self.points[pid]
        if p["item"] == "Portal":
            return self.below(pid)
        if p["puzzle"] == "VocabDoor" and p["condition"] != "Solved" and not self.door_open():
            return 0  # the closed door's popup sends the piece to the start point
        return pid

    def below(self, pid):
        """The nearest checkpoint lower on the map than the point (the portal's rule)."""
        y = self.heights.get(pid)
        best, best_d = None, None
        for c in self.points:
            if not self.is_checkpoint(c) or c not in self.heights or y is None:
                continue
            d = y - self.heights[c]
            if d > 0 and (best_d is None or d < best_d):
                best, best_d = c, d
        return 0 if best is None else best

    def walks(self, start, steps):
        """Every (path, end) a walk of `steps` from `start` can take, one per road choice."""
        out = []

        def go(pid, left, path):
            nxt = self.points[pid]["next"]
            if left == 0 or not nxt:
                out.append((path, pid))
                return
            for n in nxt:
                if n in self.points:
                    go(n, left - 1, path + [n])
        go(start, steps, [start])
        return out

    # ---- how far the goals are, in rolls
    def value_of(self, end, cost):
        """What standing where the piece ends up is worth (rolls still to go)."""
        if end in self.goals:
            return 0.0
        return max(0.0, cost[self.after_landing(end)] - self.bonus(end))

    def cost(self):
        """Expected normal rolls from each point to land on a goal (roads picked well)."""
        if self._cost is not None:
            return self._cost
        cost = {pid: NO_WAY for pid in self.points}
        if not self.goals:
            self._cost = cost
            return cost
        walks = {(pid, f): self.walks(pid, f) for pid in self.points for f in FACE_WEIGHTS}
        for _ in range(200):
            changed = 0.0
            for pid in self.points:
                total = 0.0
                for f, w in FACE_WEIGHTS.items():
                    total += w * min(self.value_of(end, cost) for _, end in walks[(pid, f)])
                new = min(NO_WAY, 1.0 + total / TOTAL_WEIGHT)
                changed = max(changed, abs(new - cost[pid]))
                cost[pid] = new
            if changed < 1e-3:
                break
        self._cost = cost
        return cost

    def with_checkpoint(self, pid):
        other = Board.__new__(Board)
        other.__dict__.update(self.__dict__)
        other.extra_checkpoints = self.extra_checkpoints | {pid}
        other._cost = None
        return other

    # ---- the decisions
    def best_golden(self):
        """(value, face, path) of the best exact roll from the current point."""
        cost = self.cost()
        best = None
        for f in sorted(FACE_WEIGHTS):
            for path, end in self.walks(self.current, f):
                v = self.value_of(end, cost)
                if best is None or v < best[0] - 1e-9:
                    best = (v, f, path)
        return best

    def normal_roll(self):
        """Expected rolls still to go after one normal roll from here."""
        cost = self.cost()
        total = 0.0
        for f, w in FACE_WEIGHTS.items():
            total += w * min(self.value_of(end, cost) for _, end in self.walks(self.current, f))
        return total / TOTAL_WEIGHT

    def hit_chance(self):
        """The chance that a normal roll lands on a goal."""
        hit = 0.0
        for f, w in FACE_WEIGHTS.items():
            if any(end in self.goals for _, end in self.walks(self.current, f)):
                hit += w
        return hit / TOTAL_WEIGHT

    def road(self, fork, start, path=None):
        """The link to take at `fork`: the planned one, else the best for what is left of
        a normal roll started at `start`."""
        nxt = self.points[fork]["next"]
        if path and fork in path:
            i = path.index(fork)
            if i + 1 < len(path) and path[i + 1] in nxt:
                return path[i + 1]
        taken = self.distance(start, fork)
        cost = self.cost()
        best, best_v = nxt[0], None
        for n in nxt:
            v, weight = 0.0, 0.0
            for f, w in FACE_WEIGHTS.items():
                left = f - taken - 1
                if left < 0:
                    continue
                weight += w
                v += w * min(self.value_of(end, cost) for _, end in self.walks(n, left))
            v = v / weight if weight else 0.0
            if best_v is None or v < best_v - 1e-9:
                best, best_v = n, v
        return best

    def distance(self, start, goal):
        if start is None or start == goal:
            return 0
        todo, seen, d = [start], {start}, 0
        while todo and d < 12:
            d += 1
            nxt = []
            for pid in todo:
                for n in self.points[pid]["next"]:
                    if n == goal:
                        return d
                    if n not in seen and n in self.points:
                        seen.add(n)
                        nxt.append(n)
            todo = nxt
        return 0

    def camera_y(self):
        y = self.heights.get(self.current, 0.0)
        if self.bounds:
            low, high = self.bounds
            y = min(max(y, low + 0.15), high - 0.15)
        return y

    def jump_to(self):
        """A checkpoint on screen that is clearly closer to a goal than the piece."""
        cost = self.cost()
        here = self.current
        cam = self.camera_y()
        best, best_v = None, cost[here] - 0.5
        for c in self.points:
            if c == here or not self.points[c]["checkpoint"] or c not in self.heights:
                continue
            if not cam - TAP_BELOW <= self.heights[c] <= cam + TAP_ABOVE:
                continue
            v = 0.0 if c in self.goals else cost[c]
            if v < best_v:
                best, best_v = c, v
        return best

    def pin_gain(self):
        """Rolls a golden pin on the current point would save."""
        here = self.current
        if here is None or self.is_checkpoint(here) or self.points[here]["item"] == "Portal":
            return 0.0
        return self.cost()[here] - self.with_checkpoint(here).cost()[here]


def heights(game, state):
    """Each point's height on the map, and the camera's bounds, from the node tree."""
    out = {}
    for p in state["map"]["points"]:
        n = game.find(p["path"], visible=False) if p.get("path") else None
        if n is not None:
            x, y, w, h = n.rect
            out[p["id"]] = y + h / 2
    bounds = None
    base = (state["map"]["points"][0].get("path") or "").rsplit("/Points/", 1)[0]
    top = game.find(base + "/TopBound", visible=False) if base else None
    bot = game.find(base + "/BotBound", visible=False) if base else None
    if top is not None and bot is not None:
        bounds = (bot.rect[1], top.rect[1])
    return out, bounds
