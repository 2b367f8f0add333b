"""The tutorial's whole chain in a playthrough: what the run records as it goes
(`Record`: every phase change, a screenshot of each phase's first dialog, a
phase never skipped) and what is checked after it (`check`: each screenshot
read back with tesseract's Persian model against the dialog's own words in
content/tutorial.json, the store read read-only for the chain's end).

By hand, on the work folder of a run with --until-tutorial:
    python3 tools/playthrough/tutorial_check.py WORK [--build build]
"""
import argparse
import glob
import json
import os
import pathlib
import re
import shutil
import sqlite3
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

LAST_PHASE = 15            # `Last`: the chain's end, no dialogs
DIALOG_PHASES = range(1, LAST_PHASE)
SHOT = "dialog-phase%02d-%04d"
SHOT_RE = re.compile(r"^dialog-phase(\d\d)-(\d{4})\.png$")
PANEL_SETTLE = 0.35        # game seconds: the dialog panel slides in for 0.25 s
# The dialog box's text block in a 1080x1920 shot: up to three lines from y 1370.
TEXT_BOX = (90, 1370, 900, 280)
# The lines alone: the first of two, a single one, the second of two.
LINE_TOPS = (1405, 1450, 1500)
LINE_HEIGHT = 115
PHRASE_WORDS = 3           # a phrase: this many words of the dialog in a row
# The first dialog of each phase's script; a phase's dialogs run up to the next
# phase's first (60: one past the last dialog, 59). A picture of another phase's
# dialog is a script that showed the wrong lines, whatever the order.
FIRST_DIALOG = {1: 1, 2: 3, 3: 4, 4: 9, 5: 10, 6: 14, 7: 16, 8: 22, 9: 28, 10: 33, 11: 41,
                12: 44, 13: 47, 14: 54, LAST_PHASE: 60}


class TutorialFault(Exception):
    """The chain went wrong: a phase skipped, or the phase went back."""


class Record:
    """Shown every state the run reads (Game.tutorial): logs each change of
    the tutorial's phase or step and fails at a skipped phase; asked before a
    dialog is answered, takes the first dialog of each phase when `pictures`
    (the wait for a panel still sliding in moves the run's path a little, so
    other runs keep theirs)."""

    def __init__(self, game, pictures, started=None):
        self.game = game
        self.pictures = pictures
        self.started = started if started is not None else time.time()
        self.phase = self.step = self.phase_name = None
        self.changes = []          # (phase, step, game time, stair)
        self.shots = {}            # phase -> (dialog number, shot path)
        self.first_seen = {}       # (life, dialog number) -> game time it was first seen
        self.last_reached = None   # (stair, game time, real seconds) of phase 15
        self.complete = False

    def see(self, state):
        t = state["tutorial"]
        phase, step = t["phase"], t["step"]
        self.complete = bool(t["complete"])
        now = self.game.total_game_time()
        # By life: after a kill the restarted game slides the same dialog in anew.
        if t["dialog"] and (self.game.lives, t["dialog"]["number"]) not in self.first_seen:
            self.first_seen[(self.game.lives, t["dialog"]["number"])] = now
        if (phase, step) == (self.phase, self.step):
            return
        before = self.phase
        self.phase, self.step, self.phase_name = phase, step, t.get("phase_name")
        stair = state["stair"]["number"]
        self.changes.append((phase, step, now, stair))
        if phase != before:
            self.game.note("tutorial: phase %d %s, step %d (stair %d)" %
                           (phase, t.get("phase_name") or "", step, stair))
            if phase == LAST_PHASE and self.last_reached is None:
                self.last_reached = (stair, now, time.time() - self.started)
        else:
            self.game.note("tutorial: phase %d step %d" % (phase, step))
        expected = 1 if before is None else before
        if phase > expected + 1 or (before is not None and phase < before):
            raise TutorialFault("the tutorial went from phase %s to phase %d" %
                                (before if before is not None else "(the first start)", phase))

    def before_answer(self, dialog):
        """The dialog about to be answered: the picture of its phase's first one."""
        phase = self.phase
        if not self.pictures or phase not in DIALOG_PHASES or phase in self.shots:
            return
        number = dialog["number"]
        settled = self.first_seen.get((self.game.lives, number), 0.0) + PANEL_SETTLE
        if self.game.total_game_time() < settled:
            self.game.wait(settled - self.game.total_game_time())
        path = self.game.shot(SHOT % (phase, number))
        self.shots[phase] = (number, path)
        self.game.note("tutorial: the first dialog of phase %d is %d, its picture %s" %
                       (phase, number, os.path.basename(path)))

    def summary(self):
        """The lines of the run's summary about the tutorial."""
        lines = ["tutorial: phase %s (%s), %s" % (self.phase, self.phase_name,
                                                   "complete" if self.complete
                                                   else "not complete")]
        if self.last_reached:
            stair, game_time, real = self.last_reached
            lines.append("tutorial end: phase %d reached on stair %d at game time %.0f s, "
                         "real time %.0f s" % (LAST_PHASE, stair, game_time, real))
        missing = [p for p in DIALOG_PHASES if p not in self.shots]
        if self.pictures and missing:
            lines.append("tutorial dialogs not pictured: phases %s" %
                         " ".join(map(str, missing)))
        return lines


# ---- after the run

# Arabic forms to Persian ones; and the letters whose dots the reader loses at this
# size (پ چ ژ گ read as ب ج ز ک, آ as ا) folded onto the letter it reads instead.
_SAME = str.maketrans({"ي": "ی", "ى": "ی", "ك": "ک", "ة": "ه", "ۀ": "ه", "أ": "ا", "إ": "ا",
                       "آ": "ا", "پ": "ب", "چ": "ج", "ژ": "ز", "گ": "ک",
                       "۰": "0", "۱": "1", "۲": "2", "۳": "3", "۴": "4", "۵": "5", "۶": "6",
                       "۷": "7", "۸": "8", "۹": "9"})
_NOT_LETTER = re.compile(r"[\s\u200c\u200d\u200e\u200f\u0640\u064b-\u065f\u0670"
                         r"!-/:-@\[-`{-~«»،؛؟…\"'“”]")


def normalise(text):
    """Letters only, in one spelling: the reader's spaces, half-spaces,
    punctuation, Arabic letter forms and lost dots do not count."""
    return _NOT_LETTER.sub("", text.translate(_SAME))


def phrases(number, dialogs):
    """The phrases of dialog `number` (PHRASE_WORDS words in a row, normalised)
    that no other dialog holds: any of them read back names this dialog."""
    words = dialogs[number].split()
    others = [normalise(t) for n, t in dialogs.items() if n != number]
    out = []
    for i in range(max(1, len(words) - PHRASE_WORDS + 1)):
        phrase = normalise(" ".join(words[i:i + PHRASE_WORDS]))
        if len(phrase) >= 6 and not any(phrase in o for o in others) and phrase not in out:
            out.append(phrase)
    return out or [normalise(dialogs[number])]


def load_dialogs(content):
    with open(os.path.join(content, "tutorial.json"), encoding="utf-8") as f:
        return {d["number"]: d["text"] for d in json.load(f)["dialogs"]}


def persian_reader():
    """(tesseract, None), or (None, why the reading is skipped)."""
    tesseract = shutil.which("tesseract")
    if not tesseract:
        return None, "tesseract is not installed: the Persian read-back is skipped"
    out = subprocess.run([tesseract, "--list-langs"], capture_output=True, text=True)
    if "fas" not in (out.stdout + out.stderr).split():
        return None, "tesseract has no Persian model: the Persian read-back is skipped"
    return tesseract, None


# One thread: on a crop this small tesseract's thread pool only spins (four times slower).
_ONE_THREAD = dict(os.environ, OMP_THREAD_LIMIT="1")


def _read(tesseract, crop_tool, shot, box, psm, scratch):
    x, y, w, h = box
    crop = os.path.join(scratch, "ocr_%s_%d.png" % (os.path.basename(shot)[:-4], y))
    made = subprocess.run([crop_tool, shot, str(x), str(y), str(w), str(h), "dark", crop],
                          capture_output=True, text=True)
    if made.returncode != 0:
        raise RuntimeError("could not crop %s: %s" % (shot, made.stderr.strip()))
    out = subprocess.run([tesseract, crop, "-", "-l", "fas", "--psm", str(psm)],
                         capture_output=True, text=True, env=_ONE_THREAD)
    return out.stdout.strip()


def read_dialog(tesseract, crop_tool, shot, scratch, wanted=None):
    """The dialog box's text as tesseract reads it: the whole block first; when
    that misses (`wanted(text)` false) each line on its own as well, since the
    reader loses some long lines in a block but not alone."""
    block = _read(tesseract, crop_tool, shot, TEXT_BOX, 6, scratch)
    if wanted is None or wanted(block):
        return block
    x, _, w, _ = TEXT_BOX
    lines = [_read(tesseract, crop_tool, shot, (x, y, w, LINE_HEIGHT), 7, scratch)
             for y in LINE_TOPS]
    return block + "\n" + " ".join(lines)


def stored_tutorial(data_dir):
    """The stored "TutorialProgressData" record, read read-only (None when absent)."""
    path = os.path.join(data_dir, "prefs.sqlite3")
    if not os.path.exists(path):
        return None
    db = sqlite3.connect(pathlib.Path(os.path.abspath(path)).as_uri() + "?mode=ro", uri=True)
    try:
        row = db.execute("SELECT value FROM prefs WHERE key = 'TutorialProgressData'").fetchone()
    finally:
        db.close()
    return json.loads(row[0]) if row else None


def check(work, build, content=os.path.join(ROOT, "content"), log=print, read=True,
          readings=None):
    """(faults, why the reading was skipped or None) of the run in `work`; no
    faults when all holds. What each picture reads goes to `log` (and into
    `readings`, phase -> text, when given); `read` False leaves the reading out
    (the pictures' presence and the store still count)."""
    faults = []
    shots_dir = os.path.join(work, "shots")
    found = {}
    for path in sorted(glob.glob(os.path.join(shots_dir, "dialog-phase*.png"))):
        m = SHOT_RE.match(os.path.basename(path))
        if m:
            found.setdefault(int(m.group(1)), (int(m.group(2)), path))
    for phase in DIALOG_PHASES:
        if phase not in found:
            faults.append("no picture of a dialog of phase %d" % phase)
    for phase in sorted(found):
        number = found[phase][0]
        if phase in DIALOG_PHASES and not \
                FIRST_DIALOG[phase] <= number < FIRST_DIALOG[phase + 1]:
            faults.append("phase %d showed dialog %d, not one of its own (%d to %d)" %
                          (phase, number, FIRST_DIALOG[phase], FIRST_DIALOG[phase + 1] - 1))
    numbers = [found[p][0] for p in sorted(found)]
    if numbers != sorted(set(numbers)):
        faults.append("the phases' first dialogs do not follow the dialogs' order: %s" %
                      " ".join("%d:%d" % (p, found[p][0]) for p in sorted(found)))

    dialogs = load_dialogs(content)
    tesseract, why = persian_reader() if read else (None, "the reading was not asked for")
    crop_tool = os.path.join(build, "tests", "kalvor_vp_ocr_crop")
    if tesseract is None:
        log(why)  # the pictures and the store are still checked
    elif not os.path.exists(crop_tool):
        faults.append("the crop tool %s is not built" % crop_tool)
    else:
        scratch = os.path.join(work, "ocr")
        os.makedirs(scratch, exist_ok=True)
        for phase in sorted(found):
            number, path = found[phase]
            if number not in dialogs:
                faults.append("phase %d shows dialog %d, which content/tutorial.json lacks" %
                              (phase, number))
                continue
            wanted = phrases(number, dialogs)

            def holds(text):
                flat = normalise(text)
                return next((p for p in wanted if p in flat), None)
            text = read_dialog(tesseract, crop_tool, path, scratch, holds)
            hit = holds(text)
            if readings is not None:
                readings[phase] = text
            log("phase %2d, dialog %2d reads \"%s\"%s" % (phase, number, text.replace("\n", " / "),
                                                         "" if hit else "  <- not its text"))
            if hit is None:
                faults.append("the picture of dialog %d (phase %d) does not read as its text "
                              "\"%s\" (it reads \"%s\")" % (number, phase, dialogs[number],
                                                           text.replace("\n", " / ")))

    stored = stored_tutorial(os.path.join(work, "data"))
    log("stored TutorialProgressData: %s" % (json.dumps(stored) if stored else "none"))
    if not stored or stored.get("is_complete") != 1 or stored.get("tutorial_level") != LAST_PHASE:
        faults.append("the store does not hold the tutorial complete in phase %d: %s" %
                      (LAST_PHASE, json.dumps(stored)))
    return faults, why


def main(argv=None):
    ap = argparse.ArgumentParser(prog="tutorial_check", description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("work", help="the work folder of a playthrough run")
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    args = ap.parse_args(argv)
    faults, skipped = check(args.work, args.build)
    for f in faults:
        print("FAULT: " + f)
    print("tutorial check: %s%s" % ("passed" if not faults else "%d faults" % len(faults),
                                    " (%s)" % skipped if skipped else ""))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
