#!/usr/bin/env python3
"""tools/playthrough/tutorial_check.py on the pictures and the store of the
whole-chain run (tutorial_whole_chain): that run passes; a picture of another
dialog, a missing picture and a store short of the chain's end are each named;
the store is only read. And its record of a running game fails at a skipped
phase (the --debug stair jump, phase 1 to 14).

usage: tutorial_check_test.py BUILD_DIR CHAIN_WORK PREFS_SET WORK_DIR
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools", "playthrough"))
import tutorial_check  # noqa: E402
from game import Game  # noqa: E402

build, chain, prefs_set, work = sys.argv[1:5]
shutil.rmtree(work, ignore_errors=True)
failures = []


def copy_of_chain(name):
    d = os.path.join(work, name)
    os.makedirs(os.path.join(d, "shots"))
    for f in os.listdir(os.path.join(chain, "shots")):
        if f.startswith("dialog-phase"):
            shutil.copy(os.path.join(chain, "shots", f), os.path.join(d, "shots", f))
    shutil.copytree(os.path.join(chain, "data"), os.path.join(d, "data"),
                    ignore=shutil.ignore_patterns("AssetsPic", "EventsPic"))
    return d


def shot(d, phase):
    return next(os.path.join(d, "shots", f) for f in sorted(os.listdir(os.path.join(d, "shots")))
                if f.startswith("dialog-phase%02d-" % phase))


def faults_of(d, read=True, readings=None):
    return tutorial_check.check(d, build, log=lambda line: None, read=read, readings=readings)


def expect(name, d, wanted, read=True):
    faults, _ = faults_of(d, read)
    if not any(wanted in f for f in faults):
        failures.append("%s: no fault naming \"%s\" (faults: %s)" % (name, wanted, faults))
    return faults


# The run as it ended, checked twice: it passes, and the store is left byte for byte.
sound = copy_of_chain("sound")
store = os.path.join(sound, "data", "prefs.sqlite3")
before = hashlib.sha256(open(store, "rb").read()).hexdigest()
readings = {}
faults, skipped = faults_of(sound, readings=readings)
if faults:
    failures.append("the whole chain's own run: %s" % faults)
if hashlib.sha256(open(store, "rb").read()).hexdigest() != before:
    failures.append("the check wrote to the store")

# No reading passes for another phase's dialog: the folding of what the reader
# loses must still tell the dialogs apart.
dialogs = tutorial_check.load_dialogs(os.path.join(HERE, "..", "..", "..", "content"))
pictured = {p: int(os.path.basename(shot(sound, p))[-8:-4]) for p in readings}
for phase, text in sorted(readings.items()):
    flat = tutorial_check.normalise(text)
    for other, number in sorted(pictured.items()):
        if other != phase and any(p in flat for p in tutorial_check.phrases(number, dialogs)):
            failures.append("the picture of phase %d also reads as dialog %d of phase %d" %
                            (phase, number, other))

# Phase 7's picture shows phase 6's dialog.
if skipped:
    print("tutorial_check_test: %s; the wrong-picture case is not run" % skipped)
else:
    wrong = copy_of_chain("wrong_picture")
    shutil.copy(shot(wrong, 6), shot(wrong, 7))
    expect("a picture of dialog 14 for phase 7", wrong, "dialog 16 (phase 7) does not read")

# Phase 8's picture named as dialog 21, phase 7's last: still in the chain's order.
foreign = copy_of_chain("foreign_dialog")
os.rename(shot(foreign, 8), os.path.join(foreign, "shots", "dialog-phase08-0021.png"))
expect("dialog 21 pictured in phase 8", foreign, "phase 8 showed dialog 21, not one of its own",
       read=False)

# No picture of phase 9.
missing = copy_of_chain("missing_picture")
os.remove(shot(missing, 9))
expect("no picture of phase 9", missing, "no picture of a dialog of phase 9", read=False)

# The store stops in phase 14.
short = copy_of_chain("store_in_phase_14")
subprocess.run([prefs_set, os.path.join(short, "data"), "TutorialProgressData=" + json.dumps(
    {"is_complete": 0, "tutorial_level": 14, "tutorial_step": 0})], check=True)
expect("a store in phase 14", short, "the store does not hold the tutorial complete",
       read=False)

# The picture waits for the panel to slide in, in the life that shows it: a
# dialog first seen before a kill is new again in the restarted game.
class SteppedGame:
    def __init__(self):
        self.lives, self.time, self.taken_at = 1, 0.0, None

    def total_game_time(self):
        return self.time

    def wait(self, seconds):
        self.time += seconds

    def shot(self, name):
        self.taken_at = self.time
        return name + ".png"

    def note(self, line):
        pass


stepped = SteppedGame()
record = tutorial_check.Record(stepped, pictures=True)
record.phase, record.step = 7, 0  # the run is in phase 7 already
dialog = {"number": 16, "answerable": True}
shown = {"tutorial": {"phase": 7, "step": 0, "complete": 0, "dialog": dialog},
         "stair": {"number": 2}}
stepped.time = 10.0
record.see(shown)
stepped.lives, stepped.time = 2, 20.0  # killed and restarted before the picture
record.see(shown)
record.before_answer(dialog)
if stepped.taken_at is None or stepped.taken_at < 20.0 + tutorial_check.PANEL_SETTLE - 1e-9:
    failures.append("the picture after a restart was taken at %s, before the panel settled" %
                    stepped.taken_at)

# A real skip: the --debug stair jump moves a new player from phase 1 to 14.
jump = os.path.join(work, "stair_jump")
account = {"response": {"user_id": 7, "username": "kalvor_7", "password": "device-7",
                         "ref_code": "K7REF"}}
subprocess.run([prefs_set, os.path.join(jump, "data"), "profileData=" + json.dumps(account),
                "IntroPlayed=#1"], check=True)
game = Game(os.path.join(build, "src", "app", "kalvor"), os.path.join(jump, "data"),
            os.path.join(jump, "shots"), 7, log=open(os.path.join(jump, "run.log"), "w"),
            offline=True, extra_args=["--debug"])
game.tutorial = tutorial_check.Record(game, pictures=False)
game.start()
try:
    game.wait(6.6)  # the palace doors take every touch until they open
    if game.state()["tutorial"]["phase"] != 1:
        failures.append("the stair jump's player does not start in phase 1")
    game.tap("#StairTestButton")
    game.tap("#StairTestGo")
    game.wait(2)
    game.state()
    failures.append("the stair jump to phase %d went by without a fault" %
                    game.state()["tutorial"]["phase"])
except tutorial_check.TutorialFault as e:
    if "from phase 1 to phase 14" not in str(e):
        failures.append("the stair jump's fault names another change: %s" % e)
finally:
    game.stop()

for f in failures:
    print("FAILED: " + f)
print("tutorial_check_test: %s" % ("passed" if not failures else "%d failures" % len(failures)))
sys.exit(1 if failures else 0)
