#!/usr/bin/env python3
"""Builds content/vocabpass.json from the word lists in content/words/.

Offline and repeatable: every level draws from its own seeded random source,
so the same word lists and seed always give the same file. The output is
committed; rerun this after changing the word lists (see README.md).
"""

import argparse
import itertools
import json
import random
import sys
from pathlib import Path

SEED = 1403
RESTARTS = 48
# Extra cost of a word for each earlier level that already holds it.
REUSE_COST = 0.4
# A column (the letters one position takes over a level's words) longer than
# this is hard to scroll through; the content validator refuses it too.
MAX_COLUMN_LETTERS = 9

# Words a random level holds per quantity class. The board needs half of them
# (bounded by the class), so these ranges keep the need inside the class:
# 7..12 words need 3..6, 14..18 need 7..9, 22..26 need 11..13, 32+ need 16+.
WORDS_PER_QUANTITY = {0: (7, 12), 1: (14, 18), 2: (22, 26), 3: (32, 34)}
QUANTITY_BOUNDS = {0: 6, 1: 10, 2: 15, 3: None}

# Cost of a word's grade (Easy 0 ... VeryHard 3) in a level of a difficulty;
# grades missing from a row are not used at that difficulty.
GRADE_COST = {
    0: {0: 0.0, 1: 1.5},
    1: {1: 0.0, 0: 0.6, 2: 1.2},
    2: {2: 0.0, 3: 0.0, 1: 0.8},
}

# Pre-made levels, by levelID. Level 0 is the VocabPass tutorial's second phase
# (remaining-question counter and letter hint): three easy words with clues and
# two-letter columns. "words" pins a level by hand; otherwise it is searched.
PRE_MADE = [
    {"length": 3, "difficulty": 0, "clues": True, "words": ["سیب", "شیر", "سبز"], "point": 1.0},
    {"length": 3, "difficulty": 0, "clues": True, "count": 4},
    {"length": 3, "difficulty": 0, "clues": False, "count": 5},
    {"length": 4, "difficulty": 0, "clues": True, "count": 4},
    {"length": 4, "difficulty": 1, "clues": True, "count": 5},
    {"length": 5, "difficulty": 0, "clues": True, "count": 4},
    {"length": 5, "difficulty": 1, "clues": False, "count": 5},
    {"length": 6, "difficulty": 0, "clues": True, "count": 3},
    {"length": 7, "difficulty": 0, "clues": True, "count": 3},
]


def random_plan():
    """(length, difficulty, quantity, clues, copy) of every random level, in file order."""
    plan = []
    for length in (3, 4, 5):
        for difficulty in (0, 1, 2):
            for quantity in (0, 1):
                for clues in (True, False):
                    for copy in range(2):
                        plan.append((length, difficulty, quantity, clues, copy))
    for length in (3, 4):
        for quantity in (2, 3):
            for difficulty in (0, 1, 2):
                for clues in (True, False):
                    plan.append((length, difficulty, quantity, clues, 0))
    return plan


def answers_needed(word_count, quantity, pre_made):
    """Words the board asks for, as the VocabPass board counts them."""
    if pre_made:
        return word_count
    need = max(word_count // 2, 3)
    bound = QUANTITY_BOUNDS[quantity]
    return min(need, bound) if bound is not None else need


def load_words(content):
    words = {}
    for length in range(3, 8):
        path = content / "words" / f"length{length}.json"
        entries = json.loads(path.read_text(encoding="utf-8"))["vocabs"]
        words[length] = [
            {
                "vocab": e["vocab"],
                "description": e.get("description") or "",
                "vocabDifficulty": int(e.get("vocabDifficulty", 0)),
            }
            for e in entries
        ]
    return words


def load_dictionary(path):
    by_length = {}
    with open(path, encoding="utf-8") as f:
        next(f, None)  # the first line is a count
        for line in f:
            word = line.strip().split("/")[0]
            if word and "\u200c" not in word:
                by_length.setdefault(len(word), set()).add(word)
    return by_length


class Scorer:
    """Counts the real words a level's columns can spell that are not its answers:
    lining one up gives the player nothing, so fewer is better."""

    def __init__(self, words, dictionary):
        self.listed = {L: {w["vocab"] for w in ws} for L, ws in words.items()}
        self.dictionary = dictionary

    def stray_words(self, length, columns, chosen):
        listed = self.listed.get(length, set())
        known = self.dictionary.get(length, set())
        size = 1
        for c in columns:
            size *= len(c)
        if size <= 200_000:
            spelled = ("".join(p) for p in itertools.product(*[sorted(c) for c in columns]))
            hits = [w for w in spelled if w in known or w in listed]
        else:
            hits = [w for w in known | listed if all(ch in columns[k] for k, ch in enumerate(w))]
        stray = [w for w in hits if w not in chosen]
        return sum(1 for w in stray if w in listed), len(stray)


def columns_of(words, length):
    columns = [set() for _ in range(length)]
    for w in words:
        for k, ch in enumerate(w):
            columns[k].add(ch)
    return columns


def search_level(candidates, length, difficulty, count, rng, scorer, used=None):
    """Best of several seeded greedy builds: each adds the word that grows the
    columns least, so the level's words share letters at each position. Words
    already placed in other levels (`used`: word -> levels) cost a little more,
    so that levels of one kind differ."""
    costs = GRADE_COST[difficulty]
    used = used or {}
    best = None
    for _ in range(RESTARTS):
        starters = [w for w in candidates if costs[w["vocabDifficulty"]] == 0.0]
        chosen = [rng.choice(starters)]
        columns = columns_of([chosen[0]["vocab"]], length)
        taken = {chosen[0]["vocab"]}
        while len(chosen) < count:
            pick, pick_cost = None, None
            for w in candidates:
                if w["vocab"] in taken:
                    continue
                grow, crowd, fits = 0, 0.0, True
                for k, ch in enumerate(w["vocab"]):
                    if ch not in columns[k]:
                        if len(columns[k]) >= MAX_COLUMN_LETTERS:
                            fits = False
                            break
                        grow += 1
                        crowd += 0.15 * len(columns[k])
                if not fits:
                    continue
                cost = (grow + crowd + costs[w["vocabDifficulty"]] + REUSE_COST * used.get(w["vocab"], 0)
                        + rng.random() * 0.9)
                if pick_cost is None or cost < pick_cost:
                    pick, pick_cost = w, cost
            if pick is None:
                break
            chosen.append(pick)
            taken.add(pick["vocab"])
            for k, ch in enumerate(pick["vocab"]):
                columns[k].add(ch)
        if len(chosen) < count:
            continue
        listed_stray, stray = scorer.stray_words(length, columns, taken)
        sizes = [len(c) for c in columns]
        grade_cost = sum(costs[w["vocabDifficulty"]] for w in chosen)
        reuse = sum(used.get(w["vocab"], 0) for w in chosen)
        score = (2 * max(sizes) + sum(sizes) + 3 * listed_stray + 0.5 * stray + 2 * grade_cost
                 + REUSE_COST * reuse)
        if best is None or score < best[0]:
            best = (score, chosen)
    if best is None:
        return None
    words = list(best[1])
    rng.shuffle(words)
    return words


def difficulty_point(length, difficulty, needed, clues):
    # An authored weight only; no rule of the game reads it.
    return round(1.0 + difficulty + 0.5 * (length - 3) + 0.1 * (needed - 3) + (0 if clues else 0.5), 2)


def make_level(level_id, length, difficulty, quantity, clues, words, point):
    return {
        "levelID": level_id,
        "vocabLength": length,
        "withDescription": clues,
        "difficulty": difficulty,
        "quantity": quantity,
        "possibleVocabs": [
            {"vocab": w["vocab"], "description": w["description"], "vocabDifficulty": w["vocabDifficulty"]}
            for w in words
        ],
        "difficultyPoint": point,
    }


def pool_for(words, length, difficulty, clues):
    costs = GRADE_COST[difficulty]
    return [
        w for w in words[length] if w["vocabDifficulty"] in costs and (w["description"] or not clues)
    ]


def build(content, dictionary_path, seed):
    words = load_words(content)
    scorer = Scorer(words, load_dictionary(dictionary_path))
    problems = []

    pre_made = []
    for level_id, entry in enumerate(PRE_MADE):
        length, difficulty, clues = entry["length"], entry["difficulty"], entry["clues"]
        if "words" in entry:
            by_word = {w["vocab"]: w for w in words[length]}
            missing = [v for v in entry["words"] if v not in by_word]
            if missing:
                problems.append(f"pre-made level {level_id}: not in the word list: {', '.join(missing)}")
                continue
            chosen = [by_word[v] for v in entry["words"]]
        else:
            rng = random.Random(f"{seed}/pre/{level_id}")
            chosen = search_level(
                pool_for(words, length, difficulty, clues), length, difficulty, entry["count"], rng, scorer
            )
            if chosen is None:
                problems.append(f"pre-made level {level_id}: no level fits the column limit")
                continue
        point = entry.get("point", difficulty_point(length, difficulty, len(chosen), clues))
        pre_made.append(make_level(level_id, length, difficulty, 0, clues, chosen, point))

    random_levels = []
    used = {}
    for length, difficulty, quantity, clues, copy in random_plan():
        tag = f"{seed}/random/{length}/{difficulty}/{quantity}/{int(clues)}/{copy}"
        rng = random.Random(tag)
        low, high = WORDS_PER_QUANTITY[quantity]
        count = rng.randint(low, high)
        candidates = pool_for(words, length, difficulty, clues)
        chosen = None
        while chosen is None and count >= low:
            chosen = search_level(candidates, length, difficulty, count, rng, scorer, used)
            if chosen is None:
                count -= 1
        if chosen is None:
            problems.append(f"random level {tag}: no level of {low}+ words fits the column limit")
            continue
        for w in chosen:
            used[w["vocab"]] = used.get(w["vocab"], 0) + 1
        needed = answers_needed(len(chosen), quantity, False)
        point = difficulty_point(length, difficulty, needed, clues)
        random_levels.append(
            make_level(len(random_levels), length, difficulty, quantity, clues, chosen, point)
        )
    return {"preMadeLevels": pre_made, "randomLevels": random_levels}, scorer, problems


def to_text(data):
    """Pretty JSON with one word record per line."""
    out = ["{"]
    for li, key in enumerate(("preMadeLevels", "randomLevels")):
        out.append(f'  "{key}": [')
        levels = data[key]
        for i, level in enumerate(levels):
            out.append("    {")
            for field in ("levelID", "vocabLength", "withDescription", "difficulty", "quantity"):
                out.append(f'      "{field}": {json.dumps(level[field])},')
            out.append('      "possibleVocabs": [')
            vocabs = level["possibleVocabs"]
            for j, w in enumerate(vocabs):
                comma = "," if j + 1 < len(vocabs) else ""
                out.append("        " + json.dumps(w, ensure_ascii=False) + comma)
            out.append("      ],")
            out.append(f'      "difficultyPoint": {json.dumps(float(level["difficultyPoint"]))}')
            out.append("    }" + ("," if i + 1 < len(levels) else ""))
        out.append("  ]" + ("," if li == 0 else ""))
    out.append("}")
    return "\n".join(out) + "\n"


def report(data, scorer):
    lines = []
    for key, pre in (("preMadeLevels", True), ("randomLevels", False)):
        for level in data[key]:
            vocabs = [w["vocab"] for w in level["possibleVocabs"]]
            columns = columns_of(vocabs, level["vocabLength"])
            listed, stray = scorer.stray_words(level["vocabLength"], columns, set(vocabs))
            need = answers_needed(len(vocabs), level["quantity"], pre)
            lines.append(
                f"{key}[{level['levelID']}] len {level['vocabLength']} diff {level['difficulty']} "
                f"qty {level['quantity']} clues {int(level['withDescription'])}: {len(vocabs)} words, "
                f"needs {need}, columns {[len(c) for c in columns]}, stray words {stray} ({listed} listed)"
            )
    return "\n".join(lines)


def main():
    root = Path(__file__).resolve().parents[2]
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--content", type=Path, default=root / "content", help="content folder")
    parser.add_argument("--dictionary", type=Path, default=Path("/usr/share/hunspell/fa_IR.dic"))
    parser.add_argument("--seed", type=int, default=SEED)
    parser.add_argument("--check", action="store_true",
                        help="only compare with the committed vocabpass.json; exit 1 when it differs")
    parser.add_argument("--report", action="store_true", help="print column sizes and stray words per level")
    args = parser.parse_args()

    data, scorer, problems = build(args.content, args.dictionary, args.seed)
    for p in problems:
        print("error:", p, file=sys.stderr)
    if problems:
        return 1
    text = to_text(data)
    target = args.content / "vocabpass.json"
    if args.check:
        same = target.exists() and target.read_text(encoding="utf-8") == text
        print(f"{target}: {'up to date' if same else 'differs from the word lists; rerun the generator'}")
        return 0 if same else 1
    target.write_text(text, encoding="utf-8")
    print(f"wrote {target}: {len(data['preMadeLevels'])} pre-made, {len(data['randomLevels'])} random levels")
    if args.report:
        print(report(data, scorer))
    return 0


if __name__ == "__main__":
    sys.exit(main())
