"""The playthrough's side of the --control channel (tools/playthrough/game.py):
answers cut out of output that comes in chunks cut anywhere, and the dump's
lines turned into nodes."""
import os
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(
    __file__)))))
sys.path.insert(0, os.path.join(ROOT, "tools", "playthrough"))

from game import Answers, parse_tree  # noqa: E402

DUMP = ("Map\tactive=1\trect=0.0,0.0,1080.0,1920.0\n"
        "Map/Piece\tactive=1\trect=-12.5,40.0,64.0,64.0\ttext=\"ok\"\n")
# (what the game writes for one command, the lines it answers, its error)
ANSWERS = [
    ("ok\n", [], None),
    ("error no node matches \"X\"\n", [], "no node matches \"X\""),
    ("{\"screen\":\"MapLoaded\"}\nok\n", ["{\"screen\":\"MapLoaded\"}"], None),
    (DUMP + "ok\n", DUMP.splitlines(), None),
    # Lines that only begin like a closing line close nothing.
    ("okay\nok.\n errors\nerror\nok\n", ["okay", "ok.", " errors", "error"], None),
    ("a line\nerror screenshot \"x\" failed: ok\n", ["a line"], "screenshot \"x\" failed: ok"),
    ("نقطهٔ ۳\nok\n", ["نقطهٔ ۳"], None),
]


def cuts(data):
    """The bytes in two chunks cut at every place, and one byte at a time (a read
    never gives an empty chunk but at the end)."""
    yield [data]
    for at in range(1, len(data)):
        yield [data[:at], data[at:]]
    yield [data[i:i + 1] for i in range(len(data))]


class AnswersTest(unittest.TestCase):
    def test_each_answer_whole_however_the_bytes_come(self):
        for text, lines, error in ANSWERS:
            data = text.encode("utf-8")
            for chunks in cuts(data):
                answers, got, fed = Answers(), None, 0
                for chunk in chunks:
                    self.assertIsNone(got, "an answer before its last byte: %r" % text)
                    answers.feed(chunk)
                    fed += len(chunk)
                    got = answers.take()
                    if fed < len(data):
                        self.assertIsNone(got, "%r closed after %d bytes" % (text, fed))
                self.assertEqual(got, (lines, error), text)
                self.assertIsNone(answers.take(), "nothing is left after %r" % text)

    def test_answers_back_to_back_are_taken_in_order(self):
        data = "".join(text for text, _, _ in ANSWERS).encode("utf-8")
        for chunks in cuts(data):
            answers, got = Answers(), []
            for chunk in chunks:
                answers.feed(chunk)
                while (one := answers.take()) is not None:
                    got.append(one)
            self.assertEqual(got, [(lines, error) for _, lines, error in ANSWERS])


class ParseTreeTest(unittest.TestCase):
    def test_nodes_of_a_dump(self):
        lines = [
            "Popups\tactive=0\trect=0.0,0.0,10.0,20.0",
            "Popups/Box\tactive=1\trect=1.5,-2.0,3.0,4.0\ttext=\"a\\tb\\nc\\\\d\\\"e\"",
            "Popups/Box/Label\tactive=1\trect=1.0,2.0,3.0,4.0\ttext=\"\"",
            "not a node",
            "Hud\tactive=1\trect=5.0,6.0,7.0,8.0\ttext=\"x\ty\"",
            "Hud/Coin\tactive=1\trect=0.0,0.0,1.0,1.0\tother=2",
        ]
        got = [(n.path, n.name, n.active, n.visible, n.rect, n.text) for n in parse_tree(lines)]
        self.assertEqual(got, [
            ("Popups", "Popups", False, False, (0.0, 0.0, 10.0, 20.0), None),
            ("Popups/Box", "Box", True, False, (1.5, -2.0, 3.0, 4.0), "a\tb\nc\\d\"e"),
            ("Popups/Box/Label", "Label", True, False, (1.0, 2.0, 3.0, 4.0), ""),
            ("Hud", "Hud", True, True, (5.0, 6.0, 7.0, 8.0), "x\ty"),
            ("Hud/Coin", "Coin", True, True, (0.0, 0.0, 1.0, 1.0), None),
        ])


if __name__ == "__main__":
    unittest.main()
