"""The playthrough's map planner (tools/playthrough/aim.py) on the game's own map
designs, turned into the shape `state()["map"]` gives: portals, the closed door,
golden faces, golden pins, forks, free checkpoint jumps and the tutorial's
Wakpad lesson."""
import json
import os
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(
    __file__)))))
sys.path.insert(0, os.path.join(ROOT, "tools", "playthrough"))

import aim  # noqa: E402

ITEM_NAMES = {0: "EmptyPoint", 1: "Coin", 5: "Ticket", 10: "GoldenDice", 12: "NormalDice",
              19: "Portal", 22: "Puzzle", 23: "Checkpoint"}
PUZZLE_NAMES = {1: "Suduko", 2: "Wakpad", 3: "ThreeLetter", 4: "VocabDoor", 5: "VocabPass"}


def design(stair):
    with open(os.path.join(ROOT, "content", "maps", "stair_%02d.json" % stair)) as f:
        return json.load(f)


def state_of(stair, current, solved=(), taken=(), pins=(), phase=15, complete=True, hud=None):
    """The map of a stair as the game's state shows it, with some points played."""
    d = design(stair)
    points, heights = [], {}
    for p in d["points"]:
        info, det = p["pointInformation"], p["pointDetails"]
        pid = info["pointId"]
        item = ITEM_NAMES.get(det["itemType"], "Coin")
        puzzle = PUZZLE_NAMES.get(det["puzzleType"]) if det["itemType"] == 22 else None
        condition = {0: "None", 3: "Inactive"}[info["pointCondition"]["condition"]]
        checkpoint = info["pointCondition"]["checkPoint"] or pid in pins
        if pid in solved:
            item, puzzle, condition, checkpoint = "Checkpoint", None, "Solved", True
        elif pid in taken:
            item, condition = "EmptyPoint", "Achieved"
        points.append({"id": pid, "path": "Map/StairMap/Points/Point_%02d" % pid, "item": item,
                       "puzzle": puzzle, "condition": condition, "checkpoint": checkpoint,
                       "next": info["nextPoint"]})
        heights[pid] = p["y"]
    state = {"map": {"id": stair, "current": current, "points": points, "shown": True,
                     "moving": False},
             "tutorial": {"phase": phase, "complete": complete, "finger": None},
             "hud": hud or {"Ticket": 0, "Golden Dice": 5, "Golden Pin": 5}}
    return state, heights, (d["BotBound"], d["TopBound"])


def board(stair, current, **kw):
    tries = kw.pop("tries", None)
    door_closed = kw.pop("door_closed", False)
    state, heights, bounds = state_of(stair, current, **kw)
    return aim.Board(state, heights, tries, bounds, door_closed=door_closed)


class Landing(unittest.TestCase):
    # Stair 3: 0 start, 4 and 13 VocabPass, 5 a fork to 6/9, portals 7 and 10, 17 the door.
    def test_a_portal_throws_the_piece_to_the_nearest_checkpoint_below_it(self):
        cases = [  # (checkpoints the player made, portal, where the piece ends up)
            ((), 7, 0),
            ((4,), 7, 4),
            ((4, 6), 7, 6),
            ((4, 8), 7, 4),    # a checkpoint above the portal never takes the piece
            ((4, 9), 10, 9),
        ]
        for pins, portal, end in cases:
            with self.subTest(pins=pins, portal=portal):
                b = board(3, 0, pins=pins)
                self.assertEqual(b.after_landing(portal), end)

    def test_the_closed_door_sends_the_piece_to_the_start(self):
        b = board(3, 16, solved=(4,))
        self.assertEqual(b.goals, {13})
        self.assertEqual(b.after_landing(17), 0)
        self.assertFalse(b.open_puzzle(b.points[17]))
        opened = board(3, 16, solved=(4, 13))
        self.assertEqual(opened.goals, {17})
        self.assertEqual(opened.after_landing(17), 17)

    def test_a_door_that_said_it_was_closed_is_no_goal(self):
        self.assertEqual(board(3, 16, solved=(4, 13), door_closed=True).goals, set())

    def test_every_road_of_a_walk_and_the_end_of_the_map(self):
        b = board(3, 0)
        self.assertEqual(sorted(end for _, end in b.walks(4, 2)), [6, 9])
        self.assertEqual([end for _, end in b.walks(15, 6)], [17])  # stops at the last point


class Golden(unittest.TestCase):
    def test_the_exact_face_onto_a_puzzle_a_portal_guards(self):
        cases = [  # (piece on, solved, face, path)
            (12, (4,), 1, [12, 13]),
            (11, (4,), 2, [11, 12, 13]),
            (8, (4,), 3, [8, 11, 12, 13]),
            (0, (), 4, [0, 1, 2, 3, 4]),
        ]
        for here, solved, face, path in cases:
            with self.subTest(here=here):
                value, got_face, got_path = board(3, here, solved=solved).best_golden()
                self.assertEqual((value, got_face, got_path), (0.0, face, path))

    def test_a_normal_roll_from_before_the_portals_rarely_lands(self):
        b = board(3, 4, solved=(4,))
        self.assertLess(b.hit_chance(), 0.1)
        self.assertGreater(b.normal_roll(), b.best_golden()[0])

    def test_the_planned_road_and_the_better_road(self):
        b = board(3, 4, solved=(4,))
        self.assertEqual(b.road(5, 4, [4, 5, 9, 10, 11]), 9)  # a golden roll keeps its plan
        # Stair 8: the fork at 4 leads to two portals (5, 6) or to a coin (10).
        self.assertEqual(board(8, 3, solved=(3,)).road(4, 3), 9)


class Pins(unittest.TestCase):
    def test_a_pin_before_a_portal_stretch_saves_rolls(self):
        # Stair 8 in the Wakpad lesson: portals 26, 27 and 29 lie between the piece and
        # the Wakpad (33); the nearest checkpoint below them is the solved VocabPass 14.
        for here in (23, 25):
            with self.subTest(here=here):
                b = board(8, here, solved=(3, 12, 14), phase=14, complete=False)
                self.assertEqual(b.goals, {33})
                self.assertGreater(b.pin_gain(), 0.5)

    def test_a_pin_that_keeps_the_piece_off_the_better_fork_is_no_gain(self):
        # Stair 3: thrown back from portal 7 to the fork's foot (4), the piece can take
        # either road; pinned on 6 it could only try road 6-7 again.
        self.assertLess(board(3, 6, solved=(4,)).pin_gain(), 0.0)

    def test_no_pin_where_it_changes_nothing(self):
        for here, kw in ((4, {"solved": (4,)}), (7, {"solved": (4,)}), (0, {})):
            with self.subTest(here=here):
                self.assertEqual(board(3, here, **kw).pin_gain(), 0.0)


class Jumps(unittest.TestCase):
    def test_a_checkpoint_on_screen_closer_to_the_goal(self):
        # Sent back to the start by the closed door: the solved puzzle 4 is on screen.
        self.assertEqual(board(3, 0, solved=(4,)).jump_to(), 4)

    def test_no_jump_to_a_checkpoint_off_screen_or_further_from_the_goal(self):
        self.assertIsNone(board(3, 12, solved=(4,)).jump_to())       # 4 is far below
        self.assertIsNone(board(3, 5, solved=(4,), taken=(6,)).jump_to())  # 4 is no better


class Goals(unittest.TestCase):
    # Stair 7: VocabPass 12, 14, 16; Sudoku 3; Wakpad 27; the door 31.
    def test_the_wakpad_lesson_sends_the_player_to_a_wakpad(self):
        self.assertEqual(board(7, 0, phase=14, complete=False).goals, {27})
        self.assertEqual(board(7, 0).goals, {12, 14, 16})

    def test_a_board_that_keeps_failing_is_given_up(self):
        tries = {(7, 27): aim.TRIES_PER_PUZZLE}
        self.assertEqual(board(7, 0, phase=14, complete=False, tries=tries).goals, {12, 14, 16})
        # A VocabPass with no level to play: the door is tried instead.
        tries = {(7, 12): aim.TRIES_PER_PUZZLE}
        self.assertEqual(board(7, 0, solved=(14, 16), tries=tries).goals, {31})

    def test_no_goal_no_plan(self):
        b = board(3, 0, solved=(4, 13, 17))
        self.assertEqual(b.goals, set())
        self.assertEqual(b.cost()[0], aim.NO_WAY)


if __name__ == "__main__":
    unittest.main()
