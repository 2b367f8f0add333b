#!/usr/bin/env python3
"""The game's --control channel driven through a pipe, as a tool drives it.

usage: control_pipe_test.py KALVOR PREFS_SET WORK_DIR
"""
import json
import os
import shutil
import subprocess
import sys

kalvor, prefs_set, work = sys.argv[1:4]
shutil.rmtree(work, ignore_errors=True)
data = os.path.join(work, "data")
shots = os.path.join(work, "shots")
account = ('profileData={"response":{"user_id":7,"username":"kalvor_7",'
           '"password":"device-7","ref_code":"K7REF"}}')
subprocess.run([prefs_set, data, account, "IntroPlayed=#1",
                'TutorialProgressData={"is_complete":1,"tutorial_level":15,"tutorial_step":0}'],
               check=True)

game = subprocess.Popen([kalvor, "--headless", "--control", "--offline", "--seed", "3",
                         "--data-dir", data, "--screenshot-dir", shots],
                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                        stderr=subprocess.DEVNULL, text=True, encoding="utf-8")
failures = []


def check(what, ok):
    if not ok:
        failures.append(what)
        print("FAILED:", what, file=sys.stderr)


def send(line):
    """The answer lines and the last line (ok / error ...)."""
    game.stdin.write(line + "\n")
    game.stdin.flush()
    lines = []
    while True:
        out = game.stdout.readline()
        if out == "":
            return lines, None
        out = out.rstrip("\n")
        if out == "ok" or out.startswith("error "):
            return lines, out
        lines.append(out)


def state():
    lines, end = send("state")
    check("state answers one line, then ok", end == "ok" and len(lines) == 1)
    return json.loads(lines[0])


first = state()
check("the first state is the start", first["screen"] == "Loading" and first["board"] is None)
for key in ("screen", "fading", "popups", "tutorial", "hud", "stair", "map", "board"):
    check("the state has " + key, key in first)
check("asking again runs no frame", state() == first)

lines, end = send("bogus")
check("an unknown command is refused: " + str(end), end is not None and end.startswith("error "))
lines, end = send("tap #NoSuchNode")
check("a missing node is refused", end is not None and "no node matches" in end)
lines, end = send("shot ../outside")
check("a bad shot name is refused", end is not None and end.startswith("error "))
check("the run goes on after refused lines", state()["time"] == first["time"])

lines, end = send("wait 6.6")
check("wait answers ok", end == "ok" and lines == [])
menu = state()
check("the main menu after the doors: " + menu["screen"], menu["screen"] == "MainMenuLoaded")
check("6.6 s of game time went by", abs(menu["time"] - first["time"] - 6.6) < 0.1)

lines, end = send("dump")
check("dump ends with ok", end == "ok")
check("dump prints the node tree",
      any(l.startswith("MainMenu/") and "PlayButton\t" in l for l in lines))

lines, end = send("back")
check("back answers ok", end == "ok")
send("wait 1")
check("the exit popup is on the stack", state()["popups"] == ["ExitGamePopup"])
lines, end = send("shot exit-popup")
check("shot answers ok", end == "ok")
check("the shot is written", os.path.isfile(os.path.join(shots, "exit-popup.png")))
lines, end = send("tap #ExitGamePopupCancel")
check("tap answers ok", end == "ok")
send("wait 1")
check("the exit popup closed", state()["popups"] == [])

# The end of the input ends the game.
game.stdin.close()
status = game.wait(timeout=30)
check("the game ends with status 0 at the end of its input (" + str(status) + ")", status == 0)
print("control channel: %d failure(s)" % len(failures))
sys.exit(1 if failures else 0)
