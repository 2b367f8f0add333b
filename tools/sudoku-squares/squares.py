#!/usr/bin/env python3
"""Four-by-four Persian double word squares for the letter sudoku.

  squares.py search [--limit N] [--seed S] [--all]   list squares of common words
  squares.py build                            puzzles.txt -> content/sudoku.json

A square is read as the player sees it: row r is the word of cells (r, 0..3)
read right to left, column j (counted from the right) the word of cells
(0..3, j) read top to bottom. The board stores cells left to right, so cell
(r, j) is tile 4*r + 3 - j.
"""

import argparse
import json
import random
import sys
import unicodedata
from pathlib import Path

HERE = Path(__file__).resolve().parent
REPO = HERE.parent.parent
DICT = Path("/usr/share/hunspell/fa_IR.dic")

# The board's letter pictures: the 32 letters and alef madda. Hamza forms,
# Arabic yeh/kaf, diacritics and joiners never reach a tile.
LETTERS = set("آابپتثجچحخدذرزژسشصضطظعغفقکگلمنوهی")


def load_dictionary(path=DICT):
    lines = path.read_text(encoding="utf-8").splitlines()[1:]
    return {line.split("/", 1)[0].strip() for line in lines if line.strip()}


def load_common(path, dictionary):
    words, dropped = [], []
    for line in path.read_text(encoding="utf-8").splitlines():
        for word in line.split("#", 1)[0].split():
            word = unicodedata.normalize("NFC", word)
            if len(word) != 4 or not set(word) <= LETTERS:
                continue
            if word not in dictionary:
                dropped.append(word)
            elif word not in words:
                words.append(word)
    return words, dropped


def find_squares(words):
    """Every double square over `words`: four rows whose columns are words."""
    word_set = set(words)
    prefixes = {w[:k] for w in words for k in range(1, 5)}
    by_first = {}
    for w in words:
        by_first.setdefault(w[0], []).append(w)
    found = []

    def extend(rows):
        depth = len(rows)
        if depth == 4:
            cols = ["".join(r[j] for r in rows) for j in range(4)]
            if all(c in word_set for c in cols):
                found.append((tuple(rows), tuple(cols)))
            return
        stems = ["".join(r[j] for r in rows) for j in range(4)]
        firsts = [ch for ch in by_first if stems[0] + ch in prefixes]
        for w in (w for ch in firsts for w in by_first[ch]):
            if all(stems[j] + w[j] in prefixes for j in range(1, 4)):
                rows.append(w)
                extend(rows)
                rows.pop()

    extend([])
    # Eight different words: a symmetric square would repeat its clues.
    return [s for s in found if len(set(s[0] + s[1])) == 8]


def tiles(rows):
    """Tile letters in board order (left to right, top to bottom)."""
    return [rows[r][3 - c] for r in range(4) for c in range(4)]


def cmd_search(args):
    dictionary = load_dictionary()
    words, dropped = load_common(HERE / "common4.txt", dictionary)
    if dropped:
        print("not in the dictionary, skipped:", " ".join(dropped), file=sys.stderr)
    squares = find_squares(words)
    print(f"{len(words)} words, {len(squares)} squares", file=sys.stderr)
    random.Random(args.seed).shuffle(squares)
    # Spread the listing: no word used twice, so the picks stay varied.
    used = set()
    shown = 0
    for rows, cols in squares:
        if not args.all and used & set(rows + cols):
            continue
        used |= set(rows + cols)
        print("rows: " + " ".join(rows) + "   cols: " + " ".join(cols))
        shown += 1
        if shown >= args.limit:
            break


def parse_puzzles(path):
    """puzzles.txt: blocks of four 'row:' then four 'col:' lines, 'word = clue'."""
    puzzles, current = [], None
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        kind, _, rest = line.partition(":")
        word, _, clue = rest.partition("=")
        word, clue = word.strip(), clue.strip()
        if kind not in ("row", "col") or not word or not clue:
            sys.exit(f"puzzles.txt:{number}: expected 'row: word = clue' or 'col: ...'")
        if kind == "row" and (current is None or len(current["cols"]) == 4):
            current = {"rows": [], "cols": [], "line": number}
            puzzles.append(current)
        if current is None:
            sys.exit(f"puzzles.txt:{number}: a puzzle starts with its rows")
        current[kind + "s"].append((word, clue))
    return puzzles


def cmd_build(args):
    dictionary = load_dictionary()
    common, _ = load_common(HERE / "common4.txt", dictionary)
    out = []
    errors = []
    for p in parse_puzzles(HERE / "puzzles.txt"):
        where = f"puzzle at line {p['line']}"
        if len(p["rows"]) != 4 or len(p["cols"]) != 4:
            errors.append(f"{where}: needs four rows and four columns")
            continue
        rows = [w for w, _ in p["rows"]]
        cols = [w for w, _ in p["cols"]]
        for w in rows + cols:
            if len(w) != 4 or not set(w) <= LETTERS:
                errors.append(f"{where}: '{w}' is not four board letters")
            elif w not in dictionary:
                errors.append(f"{where}: '{w}' is not in the dictionary")
            elif w not in common:
                errors.append(f"{where}: '{w}' is not in common4.txt")
        if errors:
            continue
        want = ["".join(r[j] for r in rows) for j in range(4)]
        if want != cols:
            errors.append(f"{where}: columns read {' '.join(want)}")
            continue
        for w, clue in p["rows"] + p["cols"]:
            if w in clue:
                errors.append(f"{where}: the clue of '{w}' gives the word away")
        if len(set(rows + cols)) != 8:
            errors.append(f"{where}: a word is used twice")
        out.append(
            {
                "tableContent": tiles(rows),
                "rowHints": [c for _, c in p["rows"]],
                "columnHints": [c for _, c in p["cols"]],
            }
        )
    if errors:
        sys.exit("\n".join(errors))
    target = REPO / "content" / "sudoku.json"
    target.parent.mkdir(exist_ok=True)
    target.write_text(format_json(out), encoding="utf-8")
    print(f"wrote {len(out)} puzzles to {target}")


def format_json(puzzles):
    """Indented JSON with each array on one line, so a puzzle reads at a glance."""

    def line(values):
        return "[" + ", ".join(json.dumps(v, ensure_ascii=False) for v in values) + "]"

    blocks = []
    for p in puzzles:
        fields = [f'      "{key}": {line(p[key])}' for key in ("tableContent", "rowHints", "columnHints")]
        blocks.append("    {\n" + ",\n".join(fields) + "\n    }")
    return '{\n  "sodoko": [\n' + ",\n".join(blocks) + "\n  ]\n}\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)
    search = sub.add_parser("search", help="list squares of common words")
    search.add_argument("--limit", type=int, default=60)
    search.add_argument("--seed", type=int, default=1)
    search.add_argument("--all", action="store_true", help="also squares sharing words")
    search.set_defaults(run=cmd_search)
    build = sub.add_parser("build", help="write content/sudoku.json from puzzles.txt")
    build.set_defaults(run=cmd_build)
    args = parser.parse_args()
    args.run(args)


if __name__ == "__main__":
    main()
