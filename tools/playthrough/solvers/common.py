"""What every board solver shares: the tutorial's turn, and the board's end."""


def tutorial_turn(game):
    """Answers an open dialog or does what the finger shows; True when it acted
    (or had to wait for the tutorial)."""
    t = game.state()["tutorial"]
    if t["dialog"]:
        cont = game.find("#DialogContinue")
        if t["dialog"]["answerable"] and cont is not None:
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
