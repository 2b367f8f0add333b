"""What every board solver shares: the tutorial's turn, and the board's end."""


def tutorial_turn(game):
    """Answers an open dialog or does what the finger shows; True when it acted
    (or had to wait for the tutorial)."""
    t = game.state()["tutorial"]
    if t["dialog"]:
        cont = game.find("#DialogContinue")
        if t["dialog"]["answerable"] and cont is not None:
            if game.tutorial is not None:
                game.tutorial.before_answer(t["dialog"])
            game.log("tap #DialogContinue (dialog %s)" % t["dialog"]["number"])
            game.tap("#DialogContinue")
        else:
            game.wait(0.25)
        return True
    f = t["finger"]
    if f and f["target"]:
        node = game.find(f["target"])
        if node is not None:
            if f["mode"] == "DragAndDrop" and f["end"]:
                game.log("drag %s -> %s (the finger)" % (f["target"], f["end"]))
                game.drag(f["target"], f["end"])
            else:
                target = f["end"] if f["mode"] == "PointAndClick" and f["end"] else f["target"]
                game.log("tap %s (the finger)" % target)
                game.tap(target)
            game.wait(0.5)
            return True
    if t["blocked"]:
        game.wait(0.25)
        return True
    return False


def board_over(game, kind):
    """The board has ended: its victory or collection popup, or another screen."""
    s = game.state()
    return s["board"] != kind or any(p in ("VictoryPopup", "ItemCollectPopup")
                                     for p in s["popups"])


def won(game):
    return any(p in ("VictoryPopup", "ItemCollectPopup") for p in game.state()["popups"])


def next_swap(current, target):
    """(i, j): the places whose tiles to swap next, or None when every place is right.

    Place i is the first one out of place; j a later place holding the tile i
    needs (not one already right), preferring one that wants i's tile back, so
    each swap puts one or two tiles in place (a Wakpad row, a sudoku square)."""
    for i, (have, want) in enumerate(zip(current, target)):
        if have == want:
            continue
        fits = [j for j in range(i + 1, len(current))
                if current[j] == want and current[j] != target[j]]
        if not fits:
            return None
        both = [j for j in fits if target[j] == have]
        return i, (both or fits)[0]
    return None


def swaps_to_solve(current, target):
    """Every swap that turns `current` into `target`, in order, and whether it does."""
    row = list(current)
    out = []
    while True:
        s = next_swap(row, target)
        if s is None:
            return out, row == list(target)
        i, j = s
        row[i], row[j] = row[j], row[i]
        out.append(s)
