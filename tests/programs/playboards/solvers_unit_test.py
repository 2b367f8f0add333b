#!/usr/bin/env python3
"""The playthrough's board solvers on boards captured from the real game (node
tree dumps) and on hand-made rows: what they read, and that the moves they plan
solve the board.

usage: solvers_unit_test.py   (from anywhere; finds tools/playthrough itself)
"""
import itertools
import os
import random
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
sys.path.insert(0, os.path.join(ROOT, "tools", "playthrough"))

import machines  # noqa: E402
from game import parse_tree  # noqa: E402
from solvers import common, sudoku, threeletter, vocabdoor, wakpad  # noqa: E402
from words import Words  # noqa: E402

WORDS = Words(os.path.join(ROOT, "content"))
SQUARES = [s["tableContent"] for s in WORDS.raw("sudoku.json")["sodoko"]]


def dump(name):
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        return parse_tree(f.read().splitlines())


class WakpadTest(unittest.TestCase):
    def test_reads_the_board_and_solves_it(self):
        # Stair 4's Wakpad point, seed 7: «سنگ قیمتی سبز» over ر م ز د.
        row = wakpad.read_row(dump("wakpad_board.dump"))
        self.assertEqual(row["clue"], "سنگ قیمتی سبز")
        letters = [letter for _, letter in row["tiles"]]
        self.assertEqual(letters, ["ر", "م", "ز", "د"])
        self.assertTrue(row["tiles"][0][0].endswith("WakpadTile0"))  # the rightmost
        answer = wakpad.answer_for(letters, WORDS.described(row["clue"]))
        self.assertEqual("".join(answer), "زمرد")
        self.assertEqual(common.swaps_to_solve(letters, answer), ([(0, 2)], True))

    def test_a_spinning_row_has_no_answer(self):
        self.assertIsNone(wakpad.answer_for(["ک", "ت", "ا", "ر"], {"کتاب"}))
        self.assertIsNone(wakpad.answer_for([], {"کتاب"}))

    def test_every_order_of_a_word_is_solved(self):
        # Repeated letters (قاشق, نهنگ) and spaces left out of the row.
        for word in ("قاشق", "نهنگ", "سنبل", "درسا", "ماه نو"):
            answer = wakpad.letters_of(word)
            for order in set(itertools.permutations(answer)):
                swaps, done = common.swaps_to_solve(list(order), answer)
                self.assertTrue(done, (word, order))
                self.assertLess(len(swaps), len(answer))

    def test_the_tutorials_exchange_is_the_fingers_drag(self):
        # «درسا» with letters 1 and 3 exchanged: tile 3 onto tile 1, as the finger shows.
        self.assertEqual(common.next_swap(list("داسر"), list("درسا")), (1, 3))


class SudokuTest(unittest.TestCase):
    def test_reads_the_deal_and_finds_its_square(self):
        # Stair 7's square 8, dealt by seed 7.
        grid = sudoku.read_grid(dump("sudoku_board.dump"))
        self.assertEqual("".join(grid), "مشیللااهموکشکیسل")
        target = sudoku.square_for(grid, SQUARES)
        self.assertEqual(target, SQUARES[8])
        moves, done = common.swaps_to_solve(grid, target)
        self.assertTrue(done)
        self.assertEqual(len(moves), 11)  # 19 of the 30 moves left, as the win script leaves

    def test_a_grid_still_dealing_has_no_square(self):
        grid = sudoku.read_grid(dump("sudoku_board.dump"))
        self.assertIsNone(sudoku.square_for([""] * 4 + grid[4:], SQUARES))
        self.assertIsNone(sudoku.square_for(["ا"] * 16, SQUARES))

    def test_every_square_from_random_deals_within_its_moves(self):
        rng = random.Random(7)
        for square in SQUARES:
            for _ in range(50):
                deal = list(square)
                rng.shuffle(deal)
                self.assertEqual(sudoku.square_for(deal, SQUARES), square)
                moves, done = common.swaps_to_solve(deal, square)
                self.assertTrue(done)
                self.assertLessEqual(len(moves), 15)
                # A tile standing right is never moved again.
                g = list(deal)
                for a, b in moves:
                    self.assertNotEqual(g[a], square[a])
                    self.assertNotEqual(g[b], square[b])
                    g[a], g[b] = g[b], g[a]

    def test_squares_are_told_apart_by_their_letters(self):
        self.assertEqual(len({"".join(sorted(s)) for s in SQUARES}), len(SQUARES))


class ThreeLetterTest(unittest.TestCase):
    def test_reads_the_framed_row_and_picks_the_third_letter(self):
        # The first word from the stairs, seed 7: چا… «نوشیدنی گرم و رایج ایرانی».
        m = threeletter.read_machine(dump("threeletter_board.dump"))
        self.assertEqual(m["first_two"], ("چ", "ا"))
        self.assertEqual(m["hint"], "نوشیدنی گرم و رایج ایرانی")
        self.assertEqual(m["answers"], ["ی", "ف", "آ", "ی", "ا"])
        self.assertEqual(threeletter.pick(m["first_two"], m["answers"],
                                          WORDS.described(m["hint"])), 0)

    def test_no_pick_while_the_buttons_are_another_words(self):
        cases = [
            # first two, buttons, the strip's words -> button
            (("چ", "ا"), ["ف", "آ", "ب", "ا", "ر"], {"چای"}, None),   # still spinning
            (("ر", "م"), ["ی", "ف", "آ", "ی", "ا"], {"چای"}, None),   # the old word's strip
            (None, ["ی"] * 5, {"چای"}, None),                          # no row waits
            (("چ", "ا"), ["ف", "ی", "ب", "ی", "ر"], {"چای"}, 1),      # shown twice: the first
            (("ر", "م"), ["ه", "ف", "آ", "ی", "ا"], {"رمه", "گله"}, 0),
        ]
        for first_two, answers, words, want in cases:
            self.assertEqual(threeletter.pick(first_two, answers, words), want,
                             (first_two, answers))

    def test_every_three_letter_word_is_found_by_its_description(self):
        import json
        with open(os.path.join(ROOT, "content", "words", "length3.json"), encoding="utf-8") as f:
            vocabs = json.load(f)["vocabs"]
        for v in vocabs:
            w = v["vocab"]
            others = [c for c in "بپتثجچحخ" if c != w[2]][:4]
            answers = others[:2] + [w[2]] + others[2:]
            self.assertEqual(threeletter.pick((w[0], w[1]), answers,
                                              WORDS.described(v["description"])), 2, w)


class VocabDoorTest(unittest.TestCase):
    BOARD = "VocabDoor/VocabDoorBoard/VdWindows/"

    def test_the_last_window_dealt_whole_is_touched_to_be_checked(self):
        # Stair 2's door, --until-tutorial seed 7: three windows solved and flown off
        # the canvas, window 1 dealt with the four unrelated words and never touched.
        tiles, words = vocabdoor.layout(dump("vocabdoor_last_window_whole.dump"))
        self.assertEqual(sorted(tiles), [1])
        self.assertEqual(sorted(tiles[1].values()), sorted(["نوشابه", "آینه", "چمدان", "شربت"]))
        self.assertEqual(len(words), 16)
        groups = vocabdoor.groups_for(WORDS, words)
        self.assertEqual(len(groups), 4)
        swap, why = vocabdoor.next_swap(tiles, groups)
        self.assertEqual(swap, (self.BOARD + "VdWindow1/VdTile4", self.BOARD + "VdWindow1/VdTile5"))
        self.assertIn("whole window", why)

    def test_a_window_short_of_its_words_takes_them_from_the_others(self):
        tiles = {0: {"a0": "شیر", "a1": "فیل", "a2": "کلاس", "a3": "خرگوش"},
                 1: {"b0": "زرافه", "b1": "معلم", "b2": "امتحان", "b3": "مشق"}}
        groups = [{"شیر", "فیل", "زرافه", "خرگوش"}, {"کلاس", "معلم", "امتحان", "مشق"}]
        self.assertEqual(vocabdoor.next_swap(tiles, groups), (("a2", "b0"), "a door word home"))


class MachinePanelTest(unittest.TestCase):
    def test_reads_the_counts_in_persian_digits(self):
        self.assertEqual(machines.panel_items(dump("machine_panel.dump")),
                         {6947: 5, 6951: 5, 6953: 0})


if __name__ == "__main__":
    unittest.main()
