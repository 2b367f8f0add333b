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
TICKETS_KEPT = 1            # a Ticket kept back for a Wakpad clock or a map machine
TIMER = "MainMenu/MainMenuUI/MachineButton/MagicMachine/TimerPlate/Timer"
READY = "تکمیل"              # the radio's countdown when its round is made
SHORT_ROUND = 20            # real seconds of a round on the playthrough's own server
_ITEM = re.compile(r"/Items/Item_(\d+)/Count$")
_PERSIAN = str.maketrans("۰۱۲۳۴۵۶۷۸۹", "0123456789")


SERVER_PACE = 0.01  # real seconds a step waits too while the server answers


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


def threeletter_popup(game):
    """The machine's popup, opened by the stairs button (or the tutorial's finger):
    «ورود» when it offers the way in, else the close button."""
    if game.find(TL_POPUP + "/ThreeLetterEnter") is not None:
        game.log("ThreeLetter: «ورود» for one of %d Tickets" % game.state()["hud"].get("Ticket", 0))
        game.tap(TL_POPUP + "/ThreeLetterEnter")
        return _until(game, lambda s: s["board"] == "ThreeLetter" and not s["fading"], 10) is not None
    dialog = getattr(game.find(TL_POPUP + "/ThreeLetterDialog"), "text", "") or ""
    game.log("ThreeLetter: no way in («" + dialog.replace("\n", " / ") + "»); closing")
    game.tap(TL_POPUP + "/ThreeLetterClose")
    game.wait(0.5)
    return False


def stairs_turn(game, words, entered):
    """On the stairs: one game of the ThreeLetter machine per stair while Tickets
    are to spare (`entered` holds the stairs already played). True when it played."""
    st = game.state()
    n = st["stair"]["number"]
    if n in entered or st["hud"].get("Ticket", 0) <= TICKETS_KEPT:
        return False
    if not can_enter_threeletter(st) or game.find(TL_BUTTON) is None:
        return False
    entered.add(n)
    return enter_threeletter(game, words)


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
    if not threeletter_popup(game):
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


def machine_ready(game):
    """The radio's countdown on the main menu reads that its round is made."""
    timer = game.find(TIMER)
    return timer is not None and (timer.text or "").strip() == READY


def main_menu_turn(game):
    """On the main menu: the radio claimed when its countdown says it is ready.
    True when it acted."""
    st = game.state()
    if st["screen"] != "MainMenuLoaded" or st["fading"] or st["popups"]:
        return False
    if not machine_ready(game):
        return False
    claim_magic_machine(game)
    return True


def short_rounds(server, data, seconds=SHORT_ROUND):
    """The playthrough's own server makes the machine's rounds in `seconds` of real
    time instead of eight hours, so that a run sees a round complete."""
    import subprocess
    levels = {1: (6947, 6951, 6953), 2: (6947, 6951, 6953, 6948),
              3: (6947, 6951, 6953, 6948, 6952), 4: (6947, 6951, 6953, 6948, 6952)}
    for level, assets in levels.items():
        for asset in assets:
            subprocess.run([server, "admin", "--data", data, "set-production", "--level",
                            str(level), "--asset", str(asset), "--qty", "5", "--seconds",
                            str(seconds)], check=True, stdout=subprocess.DEVNULL)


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
