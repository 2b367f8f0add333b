"""The playthrough: a player who reads the screen and knows the words, from a
fresh start up the stairs. Decisions come from the game's `state` and its
node tree only; every action goes through the game's input queue."""
import argparse
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from game import Game, GameError  # noqa: E402
import aim  # noqa: E402
import machines  # noqa: E402
import solvers  # noqa: E402
import store_check  # noqa: E402
import tutorial_check  # noqa: E402
from words import Words  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))


COINS_KEPT = 500  # coins a player keeps for hints and dice before buying golden rolls


class Stuck(Exception):
    """The game shows the same thing for too long: a dead end."""


class Broken(Exception):
    """An invariant of the saves does not hold."""


class Player:
    def __init__(self, game, words, args):
        self.g = game
        self.words = words
        self.args = args
        self.rng = random.Random(args.seed)
        self.seen = set()
        self.won = {}
        self.left = {}
        self.earned = {}
        self.spent = {}
        self.last_hud = None
        self.same_count = 0
        self.last_sig = None
        self.kills = 0
        self.step_kills = 0
        self.next_kill = self._kill_gap() if args.kill_every else None
        self.killed_in_chest = False  # the last kill came while a chest was being opened
        self.map_progress, self.idle_rolls, self.visited = None, 0, []
        self.threeletter_stairs = set()  # stairs whose ThreeLetter machine was played
        self.roll = None        # the roll under way: where it started, the planned path
        self.roll_at = (0, 0.0)  # (life, game time) of the last roll
        self.intent = None      # the golden aid whose popup the player has opened
        self.tries = {}         # (map, point) -> boards entered there
        self.dead_jumps = set()  # checkpoint taps that did not move the piece
        self.closed_doors = {}  # map -> the star balance when its door said it was closed
        self.leaving = False    # the player asked to leave the board on screen
        self.errors = []        # the texts of the error boxes seen
        self.aids = {"golden dice": 0, "golden dice for coins": 0, "golden pins": 0,
                     "checkpoint jumps": 0}
        self.tutorial = tutorial_check.Record(game, pictures=args.until_tutorial)
        game.tutorial = self.tutorial

    # ---- bookkeeping
    def _kill_gap(self):
        n = self.args.kill_every
        return self.g.actions + self.rng.randint(max(1, n // 2), n + n // 2)

    def track_hud(self, hud):
        if self.last_hud is not None:
            for k, v in hud.items():
                d = v - self.last_hud.get(k, 0)
                if d > 0:
                    self.earned[k] = self.earned.get(k, 0) + d
                elif d < 0:
                    self.spent[k] = self.spent.get(k, 0) - d
        self.last_hud = dict(hud)

    def observe(self):
        """A screenshot of every new screen or popup; the dead-end watch."""
        self.step_kills = self.kills
        s = self.g.state()
        self.track_hud(s["hud"])
        key = s["screen"] + ("." + s["board"] if s["board"] else "")
        keys = [key] + ["popup." + p for p in s["popups"]]
        if self.g.find("#IntroPicture"):
            keys.append("intro")
        for k in keys:
            if k not in self.seen:
                self.seen.add(k)
                self.g.shot("%03d-%s" % (len(self.seen), k))
        return s

    def act(self, action, fn, *a, line=None):
        self.g.log(action)
        if line and self.kill_due() and self.rng.random() < 0.5:
            # Killed in the middle of the gesture itself: its step may or may
            # not be on disk, and the store must hold either way.
            self.kill(line, compare=False)
            return
        fn(*a)
        self.maybe_kill()

    def tap(self, path, why=""):
        if self.kills != self.step_kills and not self.visible(path):
            # A kill earlier in this step: the restarted game shows something else.
            self.g.note("not tapped (the game restarted): %s" % path)
            return
        self.act("tap %s%s" % (path, (" (" + why + ")") if why else ""), self.g.tap, path,
                 line="tap " + path)

    def drag(self, a, b, why=""):
        self.act("drag %s -> %s%s" % (a, b, (" (" + why + ")") if why else ""), self.g.drag, a, b,
                 line='drag "%s" "%s"' % (a, b))

    def visible(self, name):
        n = self.g.find(name)
        return n is not None and n.visible

    # ---- kills
    def kill_due(self):
        if self.next_kill is None or self.g.actions < self.next_kill or not self.g.alive():
            return False
        # A chest of many members takes a tap each and starts over after a restart:
        # a kill in every opening would open it for ever, so the kill after one
        # that came in a chest waits until no chest is open.
        return not (self.killed_in_chest and self.in_chest())

    def in_chest(self):
        popups = self.g.state()["popups"]
        return bool(popups) and popups[-1] == "ItemCollectPopup"

    def maybe_kill(self):
        if self.kill_due():
            # Killed in a wait: nothing is spent then, so nothing may be missing after.
            self.kill("wait %.2f" % self.rng.uniform(0.2, 3.0), compare=True)

    def kill(self, line, compare):
        self.next_kill = self._kill_gap()
        self.killed_in_chest = self.in_chest()
        before = store_check.check(self.args.checker, self.g.data_dir)
        if before.get("faults"):
            raise Broken("before kill %d: %s" % (self.kills + 1, "; ".join(before["faults"])))
        delay = self.rng.uniform(0.0, 0.08)
        self.kills += 1
        self.g.note("KILL %d (SIGKILL %.0f ms into \"%s\")" % (self.kills, delay * 1000, line))
        self.g.kill_during(line, delay)
        after = store_check.check(self.args.checker, self.g.data_dir)
        faults = after.get("faults", [])
        if compare:
            faults = faults + store_check.compare(before, after)
        if faults:
            raise Broken("after kill %d: %s" % (self.kills, "; ".join(faults)))
        self.g.start()
        self.g.wait(0.1)
        mismatch = store_check.memory_matches(self.g.state(), store_check.check(
            self.args.checker, self.g.data_dir))
        if mismatch:
            raise Broken("after restart %d: %s" % (self.kills, "; ".join(mismatch)))
        self.g.note("restart %d on the same data folder: the store checks out" % self.kills)

    # ---- the decisions
    def step(self):
        g = self.g
        s = self.observe()
        sig = (s["screen"], s["board"], tuple(s["popups"]), s["map"] and s["map"]["current"],
               s["tutorial"]["phase"], s["tutorial"]["step"], s["stair"]["number"],
               tuple(sorted(s["hud"].items())))
        if sig == self.last_sig:
            self.same_count += 1
        else:
            self.same_count = 0
            self.last_sig = sig
        if self.same_count > 120:
            raise Stuck("nothing changes on %s (popups %s, tutorial %s)" %
                        (s["screen"], s["popups"], s["tutorial"]))
        if s["fading"]:
            g.wait(0.5)
            return
        t = s["tutorial"]
        if t["dialog"]:
            if t["dialog"]["answerable"] and self.visible("#DialogContinue"):
                self.tutorial.before_answer(t["dialog"])
                self.tap("#DialogContinue", "dialog %s" % t["dialog"]["number"])
            else:
                g.wait(0.25)
            return
        f = t["finger"]
        if s["popups"] and f and f["target"] and not s["board"] and \
                f["target"].startswith("LoadingAndPopups/" + s["popups"][-1] + "/"):
            # The tutorial leads through the popup on top: its finger first.
            if self.follow_finger(s):
                return
        if s["popups"]:
            self.popup(s, s["popups"][-1])
            return
        if t["finger"] and t["finger"]["target"] and not s["board"]:
            if self.follow_finger(s):
                return
        if self.visible("#IntroPicture"):
            nxt = "#IntroNext" if self.visible("#IntroNext") else "#IntroPicture"
            self.tap(nxt, "intro")
            g.wait(0.5)
            return
        if s["board"]:
            self.board(s)
            return
        screen = s["screen"]
        if screen == "MainMenuLoaded":
            if s["time"] < 6.7:
                g.wait(6.7 - s["time"])  # the palace doors take every touch until they open
            elif machines.main_menu_turn(g):
                pass
            elif self.visible("#PlayButton"):
                self.tap("#PlayButton")
                g.wait(1)
            else:
                g.wait(0.5)
        elif screen == "StairsLoaded":
            self.stairs(s)
        elif screen == "MapLoaded":
            self.map(s)
        else:
            g.wait(0.5)

    def follow_finger(self, s):
        f = s["tutorial"]["finger"]
        target, end = f["target"], f["end"]
        node = self.g.find(target)
        if node is None or not node.visible:
            return False
        if f["mode"] == "DragAndDrop" and end:
            self.drag(target, end, "the finger")
        elif f["mode"] == "PointAndClick" and end:
            self.tap(end, "the finger")
        else:
            self.tap(target, "the finger")
        self.g.wait(0.3)
        return True

    def popup(self, s, top):
        g = self.g
        hud = s["hud"]
        simple = {
            "FirstEntryNewGamePanel": "#FirstEntryNewGame",
            "ReferralPanel": "#ReferralSkip",
            "ReferralErrorPanel": None,
            "VotePopup": "#VoteLater",
            "CoinRefillPopup": "#CoinRefillOk",
            "GoldenDicePopup": "#GoldenDiceClose",
            "GoldenPinPopup": "#GoldenPinClose",
            "ExitGamePopup": "#ExitGamePopupCancel",
            "ExitStairsPopup": "#ExitStairsPopupCancel",
            "ExitMapPopup": "#ExitMapPopupCancel",
            "ExitMiniGamePopup": "#ExitMiniGamePopupCancel",
            "EnterPuzzle": "#EnterPuzzleButton",
            "EnterPuzzlePopup": "#EnterPuzzleButton",
        }
        if top in ("GoldenDicePopup", "GoldenPinPopup") and self.intent:
            self.use_aid(s, top)
            return
        if top == "EnterPuzzle" and not self.visible("#EnterPuzzleButton") and \
                self.visible("#DoorText"):
            # A closed door tells how many stars are missing; closing it sends the
            # piece back to the start point.
            g.log("the door is closed: %s" % g.find("#DoorText").text.replace("\n", " "))
            if s["map"]:
                self.closed_doors[s["map"]["id"]] = s["hud"].get("Star", 0)
            self.tap("#CloseEnterPuzzle", "the closed door")
            g.wait(0.5)
            return
        if top == "ExitMiniGamePopup" and self.leaving:
            self.leaving = False
            self.tap("#ExitMiniGamePopupConfirm", "leave the board")
            g.wait(1)
            return
        if top == "ItemCollectPopup":
            if self.visible("#CollectButton"):
                self.tap("#CollectButton", "collect")
                g.wait(1.5)
            elif self.visible("#NextButton"):
                self.tap("#NextButton", "open the chest")
                g.wait(0.5)
            else:
                g.wait(0.3)
            return
        if top == "VictoryPopup":
            g.wait(1)
            for name in ("#VictoryPopup", "#VictoryFrame"):
                if self.visible(name):
                    self.tap(name, "victory")
                    break
            g.wait(1)
            return
        if top == "NormalDiceRefillPopup":
            if hud.get("Coin", 0) >= 300 and self.visible("#NormalDiceRefillBuyButton"):
                self.tap("#NormalDiceRefillBuyButton", "5 dice for 300 coins")
            else:
                self.tap("#NormalDiceRefillClose", "too few coins for dice")
            g.wait(0.5)
            return
        if top == "ActivateMachinePopup":
            self.tap("#ActivateMachineConfirm" if hud.get("Ticket", 0) > 0
                     else "#ActivateMachineCancel", "machine ticket")
            return
        if top == "UnfinishedLevelPopup":
            self.tap("#UnfinishedLevelPopupConfirm" if hud.get("Ticket", 0) > 0
                     else "#UnfinishedLevelPopupCancel", "unfinished level")
            return
        if top == "NamePanel":
            if self.visible("#NameBox"):
                self.act('type #NameBox "بازیکن"', g.type, "#NameBox", "بازیکن")
                self.tap("#NameConfirm", "name")
            else:
                g.wait(0.3)
            return
        if top == "ErrorPopup":
            text = ""
            for n in g.find_all("LoadingAndPopups/ErrorBoxes/ErrorPopup"):
                if n.visible and n.text:
                    text += n.text + " "
            self.g.log("an error box: %s" % text.strip())
            self.errors.append(text.strip())
            close = "#ErrorClose"
            if self.visible(close):
                self.tap(close, "close the error box")
            else:
                g.back()
            g.wait(0.5)
            return
        if top == "ThreeLetterPopup":
            machines.threeletter_popup(g)
            return
        if top == "MagicMachinePanel":
            machines.claim_magic_machine(g)
            return
        button = simple.get(top, "")
        if button and self.visible(button):
            self.tap(button, top)
            g.wait(0.5)
            return
        # A popup this player has no answer for: its buttons, else the back key.
        g.wait(0.5)
        if self.same_count > 10:
            self.act("back (%s)" % top, g.back)

    def board(self, s):
        kind = s["board"]
        module = solvers.SOLVERS.get(kind)
        if module is None:
            # No solver yet: the back key leaves (from tutorial phase 12 on; before
            # it the back key does nothing and only the board's own end helps).
            started = s["time"]
            self.g.log("no solver for %s: the back key" % kind)
            self.left[kind] = self.left.get(kind, 0) + 1
            self.g.back()
            while True:
                self.g.wait(1)
                st = self.g.state()
                if st["board"] != kind or st["popups"]:
                    return
                if st["time"] - started > 120:
                    raise Stuck("%s has no solver here and the board cannot be left "
                                "(the back key is ignored in tutorial phase %d)" %
                                (kind, st["tutorial"]["phase"]))
                if int(st["time"] - started) % 10 == 0:
                    self.g.back()
        m = s["map"]
        key = (m["id"], m["current"]) if m and m["current"] is not None else None
        if kind == "VocabPass" and self.visible("#VpNoLevel"):
            # The board found no level for this point and says to go back to the map.
            self.g.log("no level on this board: %s" %
                       self.g.find("#VpNoLevel").text.replace("\n", " "))
            if key:
                self.tries[key] = aim.TRIES_PER_PUZZLE
            self.leaving = True
            self.act("back (a board with no level)", self.g.back)
            self.g.wait(0.5)
            return
        if key and kind in ("Wakpad", "Suduko"):
            self.tries[key] = self.tries.get(key, 0) + 1  # their stars may come short
        self.g.log("solving %s" % kind)
        won = module.solve(self.g, self.words)
        self.g.log("%s %s" % (kind, "won" if won else "not won"))
        if won:
            self.won[kind] = self.won.get(kind, 0) + 1
        self.g.wait(0.5)

    def stairs(self, s):
        if machines.stairs_turn(self.g, self.words, self.threeletter_stairs):
            self.won["ThreeLetter"] = self.won.get("ThreeLetter", 0) + 1
            return
        n = s["stair"]["number"]
        door = "#Door_%d" % n
        if self.visible(door):
            self.tap(door, "the door of stair %d" % n)
            self.g.wait(2)
        else:
            self.g.wait(0.5)

    def map(self, s):
        m = s["map"]
        g = self.g
        if self.visible("#RightRoadButton") or self.visible("#LeftRoadButton"):
            side = self.pick_road(s)
            self.tap(side, "the fork")
            g.wait(0.5)
            return
        if m is None or m["moving"] or not m["shown"]:
            g.wait(0.5)
            return
        if s["tutorial"]["blocked"]:
            g.wait(0.5)
            return
        if self.visible("LoadingAndPopups/TransparentBlackBackground"):
            # The dark background comes first: a popup is on its way (the puzzle's, after
            # a landing) and the map takes no touch meanwhile.
            g.wait(0.3)
            return
        if self.visible("#RollDiceButton"):
            self.intent = None
            # A piece that walks on and on with nothing on the map changing is trapped.
            progress = (s["stair"]["number"], m["id"],
                        tuple(p["condition"] for p in m["points"]), s["hud"].get("Star", 0))
            if progress != self.map_progress:
                self.map_progress, self.idle_rolls, self.visited = progress, 0, []
            self.idle_rolls += 1
            self.visited.append(m["current"])
            board = self.board_now(s)
            here = next((p for p in m["points"] if p["id"] == m["current"]), None)
            if here and not here["next"] and board and board.goals and \
                    self.aim(s, board, jump_only=True):
                return  # the end of the map: a free jump back to where the goals are
            settled = (g.lives, s["time"]) >= (self.roll_at[0], self.roll_at[1] + 3.0)
            if (here and here["puzzle"] and here["condition"] != "Solved" and settled and
                    (not here["next"] or (self.idle_rolls % 3 == 0 and
                                          (board is None or board.open_puzzle(here)))) and
                    self.visible("#Point_%02d" % here["id"])):
                # The piece stands on a puzzle a roll cannot leave (the map's last
                # point, as after a restart there): a player taps the point itself.
                self.tap("#Point_%02d" % here["id"], "the puzzle the piece stands on")
                g.wait(1.5)
                return
            if self.idle_rolls > 40:
                raise Stuck("the piece is trapped on map %d: 40 rolls changed nothing, it stood "
                            "on points %s" % (m["id"], " ".join(map(str, self.visited[-12:]))))
            if board and board.goals and self.aim(s, board):
                return
            self.roll = {"start": m["current"], "path": None}
            self.roll_at = (g.lives, s["time"])
            self.tap("#RollDiceButton", "roll (%d dice)" % s["hud"].get("Normal Dice", 0))
            g.wait(1.5)
            return
        g.wait(0.5)

    def planning(self, s):
        """The player plans the map once the tutorial no longer leads the rolls."""
        t = s["tutorial"]
        return s["map"] is not None and (t["complete"] or t["phase"] >= 12) and not t["finger"]

    def board_now(self, s):
        if not self.planning(s):
            return None
        heights, bounds = aim.heights(self.g, s)
        m = s["map"]
        closed = self.closed_doors.get(m["id"]) == s["hud"].get("Star", 0)
        return aim.Board(s, heights, self.tries, bounds, door_closed=closed)

    def aim(self, s, board, jump_only=False):
        """A free jump, a golden pin or a golden die when the board makes them worth it."""
        g = self.g
        m = s["map"]
        hud = s["hud"]
        here = m["current"]
        jump = board.jump_to()
        if jump is not None and (m["id"], here, jump) not in self.dead_jumps:
            cost = board.cost()
            self.tap("#Point_%02d" % jump, "a free jump to checkpoint %d (%.1f rolls from a goal, "
                     "not %.1f)" % (jump, cost[jump], cost[here]))
            g.wait(1.0)
            after = g.state()["map"]  # None when a kill came with the tap
            if after and after["current"] == jump:
                self.aids["checkpoint jumps"] += 1
            elif after:
                self.dead_jumps.add((m["id"], here, jump))
            return True
        if jump_only:
            return False
        if hud.get("Golden Pin", 0) > 0 and self.visible("#GoldenPinIndicator"):
            gain = board.pin_gain()
            if gain >= 0.5:
                self.intent = {"kind": "pin", "gain": gain}
                self.tap("#GoldenPinIndicator", "a golden pin here saves %.1f rolls" % gain)
                g.wait(0.6)
                return True
        owned = hud.get("Golden Dice", 0) > 0
        # Out of golden dice, a player stuck before a puzzle pays coins for the exact roll.
        bought = not owned and hud.get("Coin", 0) >= COINS_KEPT + aim.GOLDEN_ROLL_COINS and \
            self.idle_rolls >= 4
        if (owned or bought) and self.visible("#GoldenDiceIndicator"):
            value, face, path = board.best_golden()
            normal = board.normal_roll()
            exact = value == 0.0 and board.hit_chance() < 0.9
            stuck = owned and self.idle_rolls >= 6 and value < normal - 1.0
            if exact or stuck:
                self.intent = {"kind": "dice", "face": face, "path": path, "coins": bought,
                               "why": "lands on point %d" % path[-1] if exact else
                               "%.1f rolls from a goal instead of %.1f" % (value, normal)}
                self.tap("#GoldenDiceIndicator", "a golden die%s: %d %s" %
                         (" for coins" if bought else "", face, self.intent["why"]))
                g.wait(0.6)
                return True
        return False

    def use_aid(self, s, top):
        """The golden popup the player opened on purpose: the face and the roll, or the pin."""
        g = self.g
        intent, self.intent = self.intent, None
        if top == "GoldenPinPopup":
            if intent["kind"] == "pin" and self.visible("#GoldenPinUseButton"):
                self.tap("#GoldenPinUseButton", "the golden pin")
                self.aids["golden pins"] += 1
            else:
                self.tap("#GoldenPinClose", "no pin after all")
            g.wait(0.8)
            return
        face = None
        if intent["kind"] == "dice":
            face = g.find("LoadingAndPopups/GoldenDicePopup/GoldenDiceFaces/%d" % intent["face"])
        button = "#GoldenDiceCoinButton" if intent.get("coins") else "#GoldenDiceRollButton"
        if face is None or not face.visible or not self.visible(button):
            self.tap("#GoldenDiceClose", "no golden die after all")
            g.wait(0.5)
            return
        self.tap(face.path, "face %d" % intent["face"])
        if not self.visible(button):
            return  # a kill came with the tap: the popup is gone
        self.tap(button, "the golden roll%s (%s)" % (" for coins" if intent.get("coins") else "",
                                                    intent["why"]))
        self.roll = {"start": intent["path"][0], "path": intent["path"]}
        self.roll_at = (g.lives, s["time"])
        self.aids["golden dice for coins" if intent.get("coins") else "golden dice"] += 1
        g.wait(1.5)

    def pick_road(self, s):
        """The road the plan takes, else the one better for what is left of the roll."""
        m = s["map"]
        pts = {p["id"]: p for p in m["points"]}
        cur = pts.get(m["current"])
        if not cur or len(cur["next"]) < 2:
            return "#RightRoadButton"
        board = self.board_now(s)
        if board and board.goals:
            roll = self.roll or {"start": cur["id"], "path": None}
            nxt = board.road(cur["id"], roll["start"], roll["path"])
            return "#LeftRoadButton" if nxt == cur["next"][1] else "#RightRoadButton"
        return self.pick_road_by_count(pts, cur)

    @staticmethod
    def pick_road_by_count(pts, cur):
        """The road with more unsolved puzzles a few points on (while the tutorial leads)."""
        def worth(start):
            seen, todo, score, depth = set(), [start], 0, 0
            while todo and depth < 12:
                nxt = []
                for pid in todo:
                    if pid in seen or pid not in pts:
                        continue
                    seen.add(pid)
                    p = pts[pid]
                    if p["puzzle"] and p["condition"] != "Solved":
                        score += 3
                    elif p["condition"] == "None" and p["item"] not in ("EmptyPoint", "Portal"):
                        score += 1
                    if p["item"] == "Portal":
                        score -= 2
                    nxt += p["next"]
                todo, depth = nxt, depth + 1
            return score
        right, left = worth(cur["next"][0]), worth(cur["next"][1])
        return "#LeftRoadButton" if left > right else "#RightRoadButton"

    def done(self):
        """At rest on the stairs or a map, with the goal met: the tutorial's end
        (--until-tutorial; the stair ceiling stops it too), else the stair."""
        s = self.g.state()
        if s["screen"] not in ("StairsLoaded", "MapLoaded") or s["popups"]:
            return False
        if self.args.until_tutorial and s["tutorial"]["complete"] and \
                s["tutorial"]["phase"] == tutorial_check.LAST_PHASE:
            return True
        return s["stair"]["number"] >= self.args.stairs


def free_loopback():
    """A loopback address whose port 7000 (the game's) nobody holds."""
    rng = random.Random()
    for _ in range(50):
        host = "127.%d.%d.%d" % (rng.randint(1, 254), rng.randint(1, 254), rng.randint(2, 254))
        s = socket.socket()
        try:
            s.bind((host, 7000))
            return host
        except OSError:
            continue
        finally:
            s.close()
    raise RuntimeError("no free loopback address for the game server")


def start_server(build, work):
    host = free_loopback()
    data = os.path.join(work, "server")
    os.makedirs(data, exist_ok=True)
    log = open(os.path.join(data, "server.log"), "w")
    proc = subprocess.Popen([os.path.join(build, "server", "kalvor-server"), "--host", host,
                             "--port", "7000", "--data", data, "--seed",
                             os.path.join(ROOT, "server", "seed", "local.json"),
                             "--hash-cost", "min", "--access-log", "off"], stderr=log)
    for _ in range(100):
        try:
            socket.create_connection((host, 7000), timeout=0.2).close()
            machines.short_rounds(os.path.join(build, "server", "kalvor-server"), data)
            return proc, "http://" + host
        except OSError:
            if proc.poll() is not None:
                raise RuntimeError("the game server did not start (see %s)" % log.name)
            time.sleep(0.05)
    raise RuntimeError("the game server does not answer on %s:7000" % host)


def main(argv=None):
    ap = argparse.ArgumentParser(prog="playthrough", description=__doc__)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--stairs", type=int, default=10)
    ap.add_argument("--server", help="a running game server (scheme and host)")
    ap.add_argument("--kill-every", type=int, default=0, metavar="N")
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--work", help="the folder of the run (default: a new temporary one)")
    ap.add_argument("--max-actions", type=int, default=20000)
    ap.add_argument("--quiet", action="store_true", help="no log lines on standard output")
    ap.add_argument("--until-tutorial", action="store_true",
                    help="done when the tutorial is complete (phase 15) and the game rests on "
                    "the stairs or a map; --stairs is then a ceiling; the dialogs' pictures "
                    "and the store are checked after the run")
    args = ap.parse_args(argv)
    args.checker = os.path.join(args.build, "tools", "kalvor_store_check")

    work = args.work or tempfile.mkdtemp(prefix="kalvor-playthrough-")
    # A fresh start; and no pictures of an earlier run left to pass for this one's.
    for old in ("data", "shots"):
        if os.path.isdir(os.path.join(work, old)):
            shutil.rmtree(os.path.join(work, old))
    os.makedirs(work, exist_ok=True)
    log_path = os.path.join(work, "playthrough.log")
    log = open(log_path, "w", encoding="utf-8")

    class Tee:
        def write(self, text):
            log.write(text)
            if not args.quiet:
                sys.stdout.write(text)

        def flush(self):
            log.flush()
            sys.stdout.flush()
    out = Tee()

    class Summary:
        """The summary is printed even with --quiet."""
        def write(self, text):
            log.write(text)
            sys.stdout.write(text)

        def flush(self):
            log.flush()
            sys.stdout.flush()
    summary = Summary()
    server = None
    url = args.server
    if not url:
        server, url = start_server(args.build, work)
    print("playthrough: seed %d, %s%s, server %s, work %s" %
          (args.seed, ("until the tutorial's end (by stair %d at the latest)" if args.until_tutorial
                       else "up to stair %d") % args.stairs,
           ", a kill about every %d actions" % args.kill_every if args.kill_every else "",
           url, work), file=out, flush=True)
    game = Game(os.path.join(args.build, "src", "app", "kalvor"), os.path.join(work, "data"),
                os.path.join(work, "shots"), args.seed, url, log=out)
    words = Words(os.path.join(ROOT, "content"))
    player = Player(game, words, args)
    started = time.time()
    status = 0
    try:
        game.start()
        while not player.done():
            if game.actions > args.max_actions:
                raise Stuck("more than %d actions" % args.max_actions)
            player.step()
    except (Stuck, Broken, GameError, tutorial_check.TutorialFault) as e:
        status = 1
        kind = {Stuck: "dead end", Broken: "broken invariant",
                tutorial_check.TutorialFault: "tutorial fault"}.get(type(e), "game fault")
        try:
            s = game.state() if game.alive() else None
            if s:
                game.shot("zz-failure")
                # What the screen held, node by node, for whoever looks into the dead end.
                with open(os.path.join(work, "zz-failure.dump"), "w", encoding="utf-8") as f:
                    f.write("\n".join(game.cmd("dump")) + "\n")
        except GameError:
            s = None
        print("FAILED (%s): %s\n  seed %d, after action %d: %s\n  state: %s" %
              (kind, e, args.seed, game.actions, game.last_action,
               {k: v for k, v in (s or {}).items() if k not in ("hud", "map")}), file=summary)
    finally:
        final = None
        try:
            final = game.state() if game.alive() else None
        except GameError:
            pass
        game.stop()
        if server:
            server.send_signal(signal.SIGTERM)
            server.wait()
    real = time.time() - started
    st = final["stair"]["number"] if final else "?"
    tutorial_faults, unread = [], None
    if args.until_tutorial and status == 0:
        if not player.tutorial.complete:
            tutorial_faults.append("the tutorial did not end by stair %d (phase %s)" %
                                   (args.stairs, player.tutorial.phase))
        else:
            tutorial_faults, unread = tutorial_check.check(
                work, args.build, log=lambda line: print(line, file=out))
        if tutorial_faults:
            status = 1
            print("FAILED (tutorial): %s\n  seed %d, after action %d: %s" %
                  ("; ".join(tutorial_faults), args.seed, game.actions, game.last_action),
                  file=summary)
    print("\n== summary (seed %d) ==" % args.seed, file=summary)
    print("stairs climbed: from 1 to %s%s" % (st, "" if status == 0 else " (stopped)"), file=summary)
    print("mini-games won: %s" % (", ".join("%s %d" % kv for kv in sorted(player.won.items()))
                                  or "none"), file=summary)
    if player.left:
        print("boards left without a solver: %s" %
              ", ".join("%s %d" % kv for kv in sorted(player.left.items())), file=summary)
    main_items = ("Star", "Coin", "Ticket", "Normal Dice", "Golden Dice", "Golden Pin")
    print("items earned: %s" % ", ".join("%s %d" % (k, player.earned.get(k, 0))
                                          for k in main_items), file=summary)
    print("items spent: %s" % ", ".join("%s %d" % (k, player.spent.get(k, 0))
                                         for k in main_items), file=summary)
    print("aids used on purpose: %s" % ", ".join("%s %d" % kv for kv in player.aids.items()),
          file=summary)
    if player.errors:
        print("error boxes seen: %d (%s)" % (len(player.errors), " | ".join(player.errors[:5])),
              file=summary)
    for line in player.tutorial.summary():
        print(line, file=summary)
    if args.until_tutorial and status == 0:
        print("tutorial check: %s, the store holds the tutorial complete" %
              (unread or "the first dialog of every phase reads as its text"), file=summary)
    if args.kill_every:
        print("kills: %d, every restart checked" % player.kills, file=summary)
    print("actions: %d; game time %.0f s; real time %.0f s; lives %d" %
          (game.actions, game.total_game_time(), real, game.lives), file=summary)
    print("log %s, screenshots %s" % (log_path, game.shots_dir), file=summary)
    return status


if __name__ == "__main__":
    sys.exit(main())
