#!/usr/bin/env python3
"""Lays out the maps of the later stairs from templates.

The first two stairs are designed by hand (content/maps/stair_01.json and
stair_02.json; stair 1 ends at the tutorial's escape point, not a door, and is
passed by its stars); this tool writes stair_03.json up to stair_NN.json. Each map
climbs from its start point (0) to its door (the last point, a VocabDoor
puzzle) through chains of points and forks whose two roads meet again. The
number of forks, portals, chests and puzzles grows with the stair number.
Output is deterministic (seeded by the stair number); commit it and run the
content validator over it.

    python3 tools/map-templates/generate.py [--first 3] [--last 30] [--out content/maps]
"""

import argparse
import json
import os
import random

WIDTH = 10.0
STEP_Y = 1.45
X_LIMIT = 3.3

# Item types (the game's ItemType values).
EMPTY, COIN, MULTI_COIN, BAG_COIN, BARREL_COIN = 0, 1, 2, 3, 4
TICKET, MULTI_TICKET, ROLL_TICKET = 5, 6, 7
PIN, MULTI_PIN, GDICE, MULTI_GDICE, NDICE, MULTI_NDICE = 8, 9, 10, 11, 12, 13
WOODEN, SILVER, GOLDEN, ROYAL, LEGENDARY = 14, 15, 16, 17, 18
PORTAL, PUZZLE = 19, 22
# Puzzle types.
SUDOKU, WAKPAD, THREE, DOOR, VPASS = 1, 2, 3, 4, 5

AMOUNTS = {COIN: (10, 25), MULTI_COIN: (40, 60), BAG_COIN: (80, 120), BARREL_COIN: (150, 250),
           TICKET: (1, 1), MULTI_TICKET: (2, 3), ROLL_TICKET: (4, 5), PIN: (1, 1),
           MULTI_PIN: (2, 3), GDICE: (1, 1), MULTI_GDICE: (2, 3), NDICE: (2, 3),
           MULTI_NDICE: (4, 6)}

# VocabPass random levels the content holds: (length, difficulty) -> quantities.
VP_KINDS = {(3, 0): [0, 1], (3, 1): [0, 1], (3, 2): [0, 1], (4, 0): [0, 1], (4, 1): [0, 1],
            (4, 2): [0, 1], (5, 0): [0, 1], (5, 1): [0, 1], (5, 2): [0, 1]}
DOOR_SETS = 24
SUDOKU_PUZZLES = 14


def details(item=EMPTY, amount=0, **puzzle):
    d = {"itemType": item, "ItemAmount": amount, "puzzleType": 0, "puzzleDifficulty": 0,
         "puzzleLength": 3, "levelId": 0, "levelNumber": 0, "randomContent": False,
         "description": False, "totalEasyVocab": 0, "totalNormalVocab": 0, "totalHardVocab": 0,
         "totalVeryHardVocab": 0, "quantity": 0, "maxScore": 0, "puzzleSize": 0,
         "buttonSprite": "", "itemSprite": ""}
    d.update(puzzle)
    return d


def item_for(rng, stair):
    """An item point's type, richer as the stairs climb."""
    table = [(EMPTY, 30), (COIN, 22), (MULTI_COIN, 10 + stair // 3), (BAG_COIN, 3 + stair // 4),
             (BARREL_COIN, stair // 8), (TICKET, 6), (MULTI_TICKET, stair // 6),
             (ROLL_TICKET, stair // 12), (PIN, 4), (MULTI_PIN, stair // 10), (GDICE, 3),
             (MULTI_GDICE, stair // 12), (NDICE, 10), (MULTI_NDICE, 4 + stair // 5),
             (WOODEN, 3 + stair // 6), (SILVER, stair // 5), (GOLDEN, stair // 9),
             (ROYAL, stair // 15), (LEGENDARY, 1 if stair >= 25 else 0)]
    total = sum(w for _, w in table)
    x = rng.uniform(0, total)
    for kind, w in table:
        x -= w
        if x <= 0:
            return kind
    return EMPTY


def puzzle_for(rng, stair, kind, number, used):
    level_number = stair * 100 + number
    if kind == VPASS:
        length, diff = rng.choice([k for k in VP_KINDS if k[0] <= 3 + stair // 8])
        if diff > min(2, stair // 6):
            diff = min(2, stair // 6)
        quantity = rng.choice(VP_KINDS[(length, diff)])
        return details(PUZZLE, 0, puzzleType=VPASS, puzzleDifficulty=diff, puzzleLength=length,
                       levelNumber=level_number, randomContent=True,
                       description=rng.random() < 0.6, quantity=quantity)
    if kind == WAKPAD:
        size = 4 if stair < 12 else rng.choice([4, 5])
        score = min(10, 5 + stair // 5)
        easy = score // 2 + 1
        normal = score - easy + 1
        hard = 1 if stair >= 10 else 0
        return details(PUZZLE, 0, puzzleType=WAKPAD, puzzleDifficulty=min(2, stair // 10),
                       puzzleLength=size, levelNumber=level_number, maxScore=score,
                       puzzleSize=size, totalEasyVocab=easy, totalNormalVocab=normal,
                       totalHardVocab=hard)
    if kind == SUDOKU:
        level = (stair * 3 + number) % SUDOKU_PUZZLES
        return details(PUZZLE, 0, puzzleType=SUDOKU, puzzleDifficulty=min(2, stair // 10),
                       puzzleLength=4, levelId=level, levelNumber=level_number, puzzleSize=4)
    if kind == THREE:
        return details(PUZZLE, 0, puzzleType=THREE, puzzleDifficulty=min(2, stair // 10),
                       puzzleLength=3, levelNumber=level_number, totalEasyVocab=6,
                       totalNormalVocab=4, totalHardVocab=2)
    raise ValueError(kind)


def puzzle_mix(stair):
    """The puzzles of a stair's map, before its door."""
    mix = [VPASS] * min(6, 2 + stair // 5)
    if stair >= 4:
        mix += [WAKPAD] * (1 + stair // 14)
    if stair >= 6:
        mix += [SUDOKU] * (1 + stair // 18)
    if stair >= 8:
        mix += [THREE]
    return mix


def layout(stair, rng):
    """Points as (x, y, links) with roles, climbing upward."""
    points = []

    def add(x, y, role="item"):
        points.append({"x": round(x, 2), "y": round(y, 2), "links": [], "role": role})
        return len(points) - 1

    forks = min(6, 1 + stair // 4)
    chains = forks + 1
    # The start stands clear of the die at the bottom of the screen.
    y = 4.5
    x = 0.0
    last = add(x, y, "start")
    direction = rng.choice([-1, 1])
    for c in range(chains):
        for _ in range(rng.randint(3, 5)):
            y += STEP_Y
            x += direction * rng.uniform(1.2, 2.2)
            if abs(x) > X_LIMIT:
                direction = -direction
                x = max(-X_LIMIT, min(X_LIMIT, x)) + direction * 0.8
            p = add(x, y)
            points[last]["links"].append(p)
            last = p
        if c == chains - 1:
            break
        # A fork: link 0 is the right road, link 1 the left one; they meet again.
        fork = last
        points[fork]["role"] = "fork"
        right_len = rng.randint(2, 4)
        left_len = rng.randint(2, 4)
        base_y = y
        prev = fork
        right = []
        for i in range(right_len):
            p = add(min(X_LIMIT, 1.6 + rng.uniform(0.4, 1.4)),
                    base_y + STEP_Y * (i + 1) * 0.9, "right")
            points[prev]["links"].append(p)
            prev = p
            right.append(p)
        prev = fork
        left = []
        for i in range(left_len):
            p = add(max(-X_LIMIT, -1.6 - rng.uniform(0.4, 1.4)),
                    base_y + STEP_Y * (i + 1) * 0.9, "left")
            points[prev]["links"].append(p)
            prev = p
            left.append(p)
        y = base_y + STEP_Y * (max(right_len, left_len) + 1) * 0.9
        x = rng.uniform(-0.8, 0.8)
        merge = add(x, y, "merge")
        points[right[-1]]["links"].append(merge)
        points[left[-1]]["links"].append(merge)
        last = merge
        direction = rng.choice([-1, 1])
    y += STEP_Y
    door = add(0.0, y, "door")
    points[last]["links"].append(door)
    return points, y


def build(stair):
    rng = random.Random(1000 + stair)
    pts, top = layout(stair, rng)
    height = round(top + 4.0, 2)
    n = len(pts)
    # Puzzles sit on the plain road (not on forks, branches or the start).
    candidates = [i for i, p in enumerate(pts) if p["role"] in ("item", "merge")]
    mix = puzzle_mix(stair)
    rng.shuffle(mix)
    spacing = max(1, len(candidates) // (len(mix) + 1))
    chosen = [candidates[min(len(candidates) - 1, (k + 1) * spacing)] for k in range(len(mix))]
    chosen = sorted(set(chosen))
    puzzles = {}
    for k, i in enumerate(chosen):
        puzzles[i] = mix[k]
    # Portals: one road of some forks is a trap; more of them higher up.
    portal_share = min(0.5, 0.15 + stair / 60)
    number = 0
    out_points = []
    for i, p in enumerate(pts):
        cond = {"condition": 0, "checkPoint": False}
        if p["role"] == "start":
            d = details()
            cond["checkPoint"] = True
        elif p["role"] == "door":
            d = details(PUZZLE, 0, puzzleType=DOOR, puzzleDifficulty=0 if stair < 10 else 1,
                        puzzleLength=4, levelId=(stair - 1) % DOOR_SETS,
                        levelNumber=stair * 100 + 99)
        elif i in puzzles:
            number += 1
            d = puzzle_for(rng, stair, puzzles[i], number, None)
            if puzzles[i] == THREE:
                cond["condition"] = 3  # the machine asks for a ticket
        elif p["role"] in ("right", "left") and rng.random() < portal_share:
            d = details(PORTAL, 0)
        else:
            kind = item_for(rng, stair)
            lo, hi = AMOUNTS.get(kind, (1, 1))
            d = details(kind, rng.randint(lo, hi) if kind != EMPTY else 0)
        out_points.append({"x": p["x"], "y": p["y"],
                           "pointInformation": {"mapId": stair, "pointId": i,
                                                "nextPoint": p["links"],
                                                "pointCondition": cond},
                           "pointDetails": d})
    return {"mapId": stair, "height": height, "TopBound": round(height - 7.2, 2),
            "BotBound": 7.2, "points": out_points}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--first", type=int, default=3)
    ap.add_argument("--last", type=int, default=30)
    ap.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "..",
                                                  "content", "maps"))
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for stair in range(args.first, args.last + 1):
        path = os.path.join(args.out, "stair_%02d.json" % stair)
        with open(path, "w", encoding="utf-8") as f:
            json.dump(build(stair), f, ensure_ascii=False, indent=1)
            f.write("\n")
        print(path)


if __name__ == "__main__":
    main()
