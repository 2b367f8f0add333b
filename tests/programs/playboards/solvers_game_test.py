#!/usr/bin/env python3
"""The playthrough's board solvers in the real game: each board entered the way a
player enters it (the main menu, the palace door, the map point and its invitation;
the stairs button for ThreeLetter; the main menu's radio for the magic machine)
and played through the --control channel until it pays.

usage: solvers_game_test.py BUILD_DIR WORK_DIR [wakpad|sudoku|threeletter|machine]...
"""
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
sys.path.insert(0, os.path.join(ROOT, "tools", "playthrough"))

import machines  # noqa: E402
from game import Game  # noqa: E402
from main import start_server  # noqa: E402
from solvers import sudoku, threeletter, wakpad  # noqa: E402
from words import Words  # noqa: E402

build, work = sys.argv[1:3]
wanted = sys.argv[3:] or ["wakpad", "sudoku", "threeletter", "machine"]
KALVOR = os.path.join(build, "src", "app", "kalvor")
PREFS_SET = os.path.join(build, "tests", "kalvor_prefs_set")
SERVER = os.path.join(build, "server", "kalvor-server")
WORDS = Words(os.path.join(ROOT, "content"))
ACCOUNT = ('profileData={"response":{"user_id":7,"username":"kalvor_7",'
           '"password":"device-7","ref_code":"K7REF"}}')
PAST_TUTORIAL = ["IntroPlayed=#1",
                 'TutorialProgressData={"is_complete":1,"tutorial_level":15,"tutorial_step":0}']
failures = []


def check(what, ok):
    print(("ok: " if ok else "FAILED: ") + what, flush=True)
    if not ok:
        failures.append(what)


def store(data, prefs):
    for pref in prefs:
        subprocess.run([PREFS_SET, data, pref], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


def stairs(claimed):
    """A stairs record with these stars claimed per stair, the last stair current."""
    rows = ",".join('{"StairNumber":%d,"TotalStar":9,"ClaimedStar":%d}' % (i + 1, c)
                    for i, c in enumerate(claimed))
    n = len(claimed)
    tower, index = (0, n - 1) if n <= 4 else ((n - 5) // 5 + 1, (n - 5) % 5)
    return ('ProgressData={"StairsProgressDatas":[%s],"CurrentTowerIndex":%d,'
            '"CurrentStairIndex":%d,"CurrentStairNumber":%d}' % (rows, tower, index, n))


def maps(last_id, piece_at):
    """Map records: the maps below passed (door solved), the piece on `piece_at`
    of the last one."""
    passed = ('"pointConditions":[{"condition":0,"checkpoint":true},'
              '{"condition":2,"checkpoint":false}]')
    rows = ['{"mapId":%d,"lastActivePoint":0,"maxStars":9,"requireStars":3,"claimedStars":6,%s}'
            % (i, passed) for i in range(1, last_id)]
    rows.append('{"mapId":%d,"lastActivePoint":%d,"maxStars":9,"requireStars":3,'
                '"claimedStars":0,"pointConditions":[]}' % (last_id, piece_at))
    return 'MapsAndTowersData={"MapData":[%s]}' % ",".join(rows)


def game_on(name, prefs, server=None):
    data = os.path.join(work, name, "data")
    shutil.rmtree(os.path.join(work, name), ignore_errors=True)
    os.makedirs(data, exist_ok=True)
    store(data, prefs)
    g = Game(KALVOR, data, os.path.join(work, name, "shots"), 7, server_url=server,
             offline=server is None, log=open(os.path.join(work, name, "log.txt"), "w",
                                              encoding="utf-8"))
    g.start()
    return g


def until(g, ready, seconds, real=0.0):
    for _ in range(int(seconds / 0.25)):
        s = g.state()
        if ready(s):
            return s
        g.wait(0.25)
        time.sleep(real)
    return None


def on_stairs(g):
    """From the start to the palace, the camera at rest on the current stair."""
    until(g, lambda s: s["screen"] == "MainMenuLoaded" and not s["fading"], 20)
    g.wait(4)  # the palace doors slide open over the menu
    g.tap("#PlayButton")
    until(g, lambda s: s["screen"] == "StairsLoaded" and not s["fading"], 15)
    g.wait(3)  # the camera glides up to the current stair


def to_point(g, door, point):
    """The main menu, the palace, the stair's door, the point under the piece and its
    invitation: the board of that point on screen."""
    on_stairs(g)
    g.tap(door)
    check("the map is on screen", until(g, lambda s: s["screen"] == "MapLoaded"
                                        and not s["fading"] and s["map"] and s["map"]["shown"]
                                        and g.find(point) is not None, 15) is not None)
    g.tap(point)
    check("the invitation is open",
          until(g, lambda s: "EnterPuzzle" in s["popups"], 5) is not None)
    g.wait(0.5)
    g.shot("enter")
    g.tap("#EnterPuzzleButton")
    return until(g, lambda s: s["board"] is not None and not s["fading"], 15)


def run_wakpad():
    # Stair 4's Wakpad point 14: five words of four letters against 15 s.
    g = game_on("wakpad", [ACCOUNT] + PAST_TUTORIAL + [stairs([9, 9, 9, 0]), maps(4, 14)])
    s = to_point(g, "#Door_4", "Map/StairMap/Points/Point_14/Machine")
    check("the Wakpad board is on screen", s is not None and s["board"] == "Wakpad")
    g.shot("wakpad")
    check("wakpad.solve wins its board", wakpad.solve(g, WORDS))
    g.wait(1)
    g.shot("wakpad_won")
    s = g.state()
    check("the three stars are paid", s["hud"]["Star"] == 3 and "VictoryPopup" in s["popups"])
    g.stop()


def run_sudoku():
    # Stair 7's Sudoku point 3 (square 8).
    g = game_on("sudoku", [ACCOUNT] + PAST_TUTORIAL + [stairs([9, 6, 9, 3, 9, 7, 1]), maps(7, 3)])
    s = to_point(g, "#Door_7", "#Point_03")
    check("the Sudoku board is on screen", s is not None and s["board"] == "Suduko")
    check("sudoku.solve wins its board", sudoku.solve(g, WORDS))
    g.wait(1)
    g.shot("sudoku_won")
    moves = g.find("#SdMoves")
    s = g.state()
    check("five stars, with moves to spare (%s)" % (moves.text if moves else "?"),
          s["hud"]["Star"] == 5 and "VictoryPopup" in s["popups"])
    g.stop()


def run_threeletter():
    inventory = ('inventoryData={"data":[{"PlayerAsset":{"id":6946,"name":"Star"},"Quantity":30},'
                 '{"PlayerAsset":{"id":6947,"name":"Coin"},"Quantity":120},'
                 '{"PlayerAsset":{"id":6948,"name":"Ticket"},"Quantity":2}]}')
    g = game_on("threeletter", [ACCOUNT] + PAST_TUTORIAL + [inventory])
    on_stairs(g)
    before = g.state()["hud"]
    check("the stairs offer the machine", machines.can_enter_threeletter(g.state()))
    check("enter_threeletter plays the machine and collects", machines.enter_threeletter(g, WORDS))
    g.wait(1)
    g.shot("threeletter_back_on_stairs")
    s = g.state()
    caught = sum(s["hud"][k] - before.get(k, 0) for k in ("Coin", "Normal Dice", "Golden Dice",
                                                            "Golden Pin"))
    check("back on the stairs, one Ticket spent, eleven catches credited (%d)" % caught,
          s["screen"] == "StairsLoaded" and s["hud"]["Ticket"] == 1 and caught == 11)
    g.stop()


def run_machine():
    """Online: a first start makes the account; the server gives it the machine and
    a round of one second; at the next start the radio's panel is claimed."""
    shutil.rmtree(os.path.join(work, "machine_server"), ignore_errors=True)
    server, url = start_server(build, os.path.join(work, "machine_server"))
    try:
        g = game_on("machine", [], server=url)
        until(g, lambda s: "FirstEntryNewGamePanel" in s["popups"], 20)
        g.tap("#FirstEntryNewGame")
        until(g, lambda s: "ReferralPanel" in s["popups"], 20, real=0.05)
        g.tap("#ReferralSkip")
        until(g, lambda s: not s["popups"], 20, real=0.05)
        g.stop()
        data = os.path.join(work, "machine_server", "server")
        users = subprocess.run([SERVER, "admin", "--data", data, "list-users"], check=True,
                               capture_output=True, text=True).stdout.split("\n")[1:]
        users = [u.split()[0] for u in users if u.strip()]
        check("the first start made one account", len(users) == 1)
        user = users[-1]
        admin = [SERVER, "admin", "--data", data]
        subprocess.run(admin + ["grant", "--user", user, "--asset", "5035", "--qty", "1"],
                       check=True)
        for asset in ("6947", "6951"):
            subprocess.run(admin + ["set-production", "--level", "1", "--asset", asset,
                                    "--qty", "5", "--seconds", "1"], check=True)
        store(g.data_dir, PAST_TUTORIAL)
        g.start()
        until(g, lambda s: s["screen"] == "MainMenuLoaded" and not s["fading"], 20)
        g.wait(4)
        # The login's welcome message comes first (its gift collected), then the radio.
        for _ in range(40):
            s = g.state()
            if "MessagesPanel" in s["popups"] and g.find("#MessageAccept"):
                g.tap("#MessageAccept")
            elif "ItemCollectPopup" in s["popups"]:
                threeletter.collect_catches(g, "Message")
            elif not s["popups"] or "MagicMachinePanel" in s["popups"]:
                break
            g.wait(0.5)
            time.sleep(0.05)
        time.sleep(1.2)  # the server's round of one second, in real time
        coins = g.state()["hud"]["Coin"]
        claimed = machines.claim_magic_machine(g) or machines.claim_magic_machine(g)
        check("claim_magic_machine claims the round and collects it", claimed)
        g.wait(1)
        g.shot("machine_claimed")
        s = g.state()
        check("five coins paid (%d -> %d), back on the main menu" % (coins, s["hud"]["Coin"]),
              s["hud"]["Coin"] == coins + 5 and s["screen"] == "MainMenuLoaded"
              and not s["popups"])
        g.stop()
    finally:
        server.terminate()
        server.wait()


for name in wanted:
    print("== " + name, flush=True)
    try:
        globals()["run_" + name]()
    except Exception as e:  # a game that stopped answering is a failure, not a crash
        check("%s ran to its end (%s: %s)" % (name, type(e).__name__, e), False)
print("failures: %d" % len(failures))
sys.exit(1 if failures else 0)
