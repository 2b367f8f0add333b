"""The two machines a player visits off the maps: the ThreeLetter machine entered
with a Ticket from the stairs, and the magic machine's claim on the main menu.

Both go through the screen only: the stairs button and its popup, the machine
button, its panel and the collection popup that pays what was caught or made.
"""
import re
import time

from solvers import threeletter

POPUPS = "LoadingAndPopups"
TL_BUTTON = "StairsInterface/ThreeLetterButton"
TL_POPUP = POPUPS + "/ThreeLetterPopup"
MACHINE_BUTTON = "#MachineButton"
PANEL = POPUPS + "/MagicMachinePanel"
STARS_FOR_THREELETTER = 25  # the stairs button shows for more than this many stars
_ITEM = re.compile(r"/Items/Item_(\d+)/Count$")
_PERSIAN = str.maketrans("۰۱۲۳۴۵۶۷۸۹", "0123456789")


SERVER_PACE = 0.1  # real seconds a step waits too while the server answers


def _until(game, ready, seconds, step=0.25, server=False):
    """Waits until ready(state) holds, `seconds` of game time at most; the state, or
    None. The server answers in real time while game time is only what we step, so
    a wait for it lets real time pass as well."""
    waited = 0.0
    while True:
        st = game.state()
        if ready(st):
            return st
        if waited >= seconds:
            return None
        game.wait(step)
        waited += step
        if server:
            time.sleep(SERVER_PACE)


SHADE = POPUPS + "/TransparentBlackBackground"


def _settle(game, seconds=5):
    """Waits while the popups' dark shade is still fading out: it takes every tap."""
    waited = 0.0
    while waited < seconds and game.find(SHADE) is not None:
        game.wait(0.25)
        waited += 0.25


def can_enter_threeletter(state):
    """On the stairs, at rest, with the stars that show the machine's button and a Ticket."""
    return (state["screen"] == "StairsLoaded" and not state["fading"] and not state["popups"]
            and state["hud"].get("Star", 0) > STARS_FOR_THREELETTER
            and state["hud"].get("Ticket", 0) >= 1)


def enter_threeletter(game, words):
    """From the stairs: the machine's button, its popup and «ورود» (one Ticket), then
    the machine played and its catches collected. True when it was played through."""
    if not can_enter_threeletter(game.state()) or game.find(TL_BUTTON) is None:
        return False
    _settle(game)
    game.log("ThreeLetter: the stairs button of the machine")
    game.tap(TL_BUTTON)
    if _until(game, lambda s: "ThreeLetterPopup" in s["popups"], 3) is None:
        game.log("ThreeLetter: the machine's popup did not open")
        return False
    game.wait(0.3)  # the popup grows in
    if game.find(TL_POPUP + "/ThreeLetterEnter") is None:
        dialog = getattr(game.find(TL_POPUP + "/ThreeLetterDialog"), "text", "") or ""
        game.log("ThreeLetter: no way in («" + dialog.replace("\n", " / ") + "»); closing")
        game.tap(TL_POPUP + "/ThreeLetterClose")
        game.wait(0.5)
        return False
    tickets = game.state()["hud"].get("Ticket", 0)
    game.log(f"ThreeLetter: «ورود» for one of {tickets} Tickets")
    game.tap(TL_POPUP + "/ThreeLetterEnter")
    if _until(game, lambda s: s["board"] == "ThreeLetter" and not s["fading"], 10) is None:
        game.log("ThreeLetter: the machine did not load")
        return False
    return threeletter.solve(game, words)


def panel_items(nodes):
    """The counts the open machine panel shows, by asset id."""
    out = {}
    for n in nodes:
        m = _ITEM.search(n.path)
        if m and n.path.startswith(PANEL):
            digits = (n.text or "").translate(_PERSIAN)
            out[int(m.group(1))] = int(digits) if digits.isdigit() else 0
    return out


def claim_magic_machine(game):
    """On the main menu: opens the machine's panel (or takes the one that opened
    by itself), claims what it made and collects it; closes it when nothing is
    ready. True when something was claimed and collected."""
    st = game.state()
    if st["screen"] != "MainMenuLoaded" or st["fading"]:
        return False
    if "MagicMachinePanel" not in st["popups"]:
        if st["popups"] or game.find(MACHINE_BUTTON) is None:
            return False
        _settle(game)
        game.log("Magic machine: tapping the machine")
        game.tap(MACHINE_BUTTON)
        st = _until(game, lambda s: "MagicMachinePanel" in s["popups"]
                    or "ErrorPopup" in s["popups"] or "ItemCollectPopup" in s["popups"], 15,
                    server=True)
        if st is None:
            game.log("Magic machine: the panel did not open")
            return False
    if "ErrorPopup" in st["popups"]:
        game.log("Magic machine: the server did not answer; closing the error box")
        game.tap("#ErrorClose")
        game.wait(0.5)
        return False
    if "ItemCollectPopup" in st["popups"]:
        return threeletter.collect_catches(game, "Magic machine")
    game.wait(0.6)  # the items grow in
    items = panel_items(game.tree())
    ready = {k: v for k, v in items.items() if v > 0}
    if not ready:
        game.log(f"Magic machine: nothing is ready yet ({len(items)} in production); closing")
        game.tap("#MagicMachineClose")
        game.wait(0.6)
        return False
    game.log("Magic machine: «برداشت» for " + ", ".join(f"{v} of {k}" for k, v in ready.items()))
    game.tap("#MagicMachineClaim")
    if _until(game, lambda s: "ItemCollectPopup" in s["popups"], 15, server=True) is None:
        game.log("Magic machine: the claim paid nothing (no collection popup)")
        return False
    return threeletter.collect_catches(game, "Magic machine")
