"""The running game, driven through its --control channel.

Everything the player does goes through the game's input queue (tap, drag,
back, typing); everything the tool knows comes from what the game shows:
the node tree (`dump`) and the read-only `state` query.
"""
import json
import os
import signal
import subprocess
import sys
import time


class GameError(Exception):
    """The game refused a line, or stopped answering."""


class GameGone(GameError):
    """The game process ended (killed, crashed or quit)."""


class Node:
    __slots__ = ("path", "name", "active", "rect", "text", "visible")

    def __init__(self, path, active, rect, text):
        self.path = path
        self.name = path.rsplit("/", 1)[-1]
        self.active = active          # its own flag, as the dump gives it
        self.rect = rect              # (x, y, w, h) in layer space
        self.text = text
        self.visible = active         # active with every ancestor (set by tree())

    def __repr__(self):
        return "Node(%s%s)" % (self.path, "" if self.visible else ", hidden")


def _unquote(text):
    out, i = [], 1
    while i < len(text) - 1:
        c = text[i]
        if c == "\\" and i + 1 < len(text) - 1:
            nxt = text[i + 1]
            out.append({"n": "\n", "t": "\t"}.get(nxt, nxt))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def parse_tree(lines):
    nodes = []
    by_path = {}
    for line in lines:
        parts = line.split("\t")
        if len(parts) < 3:
            continue
        path = parts[0]
        active = parts[1] == "active=1"
        x, y, w, h = (float(v) for v in parts[2][len("rect="):].split(","))
        text = None
        if len(parts) > 3 and parts[3].startswith("text="):
            text = _unquote("\t".join(parts[3:])[len("text="):])
        node = Node(path, active, (x, y, w, h), text)
        parent = by_path.get(path.rsplit("/", 1)[0]) if "/" in path else None
        if parent is not None:
            node.visible = node.active and parent.visible
        by_path.setdefault(path, node)
        nodes.append(node)
    return nodes


class Game:
    def __init__(self, kalvor, data_dir, shots_dir, seed, server_url=None, log=None,
                 offline=False, extra_args=()):
        self.kalvor = kalvor
        self.data_dir = data_dir
        self.shots_dir = shots_dir
        self.seed = seed
        self.server_url = server_url
        self.offline = offline
        self.extra_args = list(extra_args)
        self.log_file = log or sys.stdout
        self.proc = None
        self.lives = 0
        self.actions = 0
        self.game_time = 0.0          # over every life
        self._life_time = 0.0
        self._tree = None
        self._state = None
        self.stderr_path = os.path.join(os.path.dirname(os.path.abspath(data_dir)), "game-stderr.log")
        self.last_action = "(start)"
        self.tutorial = None          # a tutorial_check.Record shown every state read

    # ---- the process
    def start(self):
        os.makedirs(self.shots_dir, exist_ok=True)
        args = [self.kalvor, "--headless", "--control", "--data-dir", self.data_dir,
                "--screenshot-dir", self.shots_dir, "--seed", str(self.seed + self.lives),
                "--mute"]
        if self.offline:
            args.append("--offline")
        elif self.server_url:
            args += ["--server", self.server_url]
        args += self.extra_args
        err = open(self.stderr_path, "a", encoding="utf-8")
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=err, text=True, encoding="utf-8", bufsize=1)
        err.close()
        self.lives += 1
        self._life_time = 0.0
        self._tree = self._state = None

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def kill(self):
        """SIGKILL, at whatever moment the game is in."""
        if self.alive():
            self.proc.send_signal(signal.SIGKILL)
        if self.proc is not None:
            self.proc.wait()
            self.game_time += self._life_time
            self._life_time = 0.0
        self.proc = None

    def kill_during(self, line, delay):
        """Sends a line and kills the game `delay` real seconds later, mid-frames."""
        if not self.alive():
            raise GameGone("the game is not running")
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        time.sleep(delay)
        self.kill()

    def stop(self):
        """The end of the input: the game ends by itself."""
        if self.alive():
            try:
                self.proc.stdin.close()
                self.proc.wait(timeout=30)
            except (OSError, subprocess.TimeoutExpired):
                self.proc.kill()
                self.proc.wait()
        if self.proc is not None:
            self.game_time += self._life_time
            self._life_time = 0.0
        self.proc = None

    # ---- the channel
    def cmd(self, line):
        if not self.alive():
            raise GameGone("the game is not running (status %s)" %
                           (self.proc.returncode if self.proc else None))
        try:
            self.proc.stdin.write(line + "\n")
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError) as e:
            raise GameGone("the game is gone: %s" % e)
        lines = []
        while True:
            out = self.proc.stdout.readline()
            if out == "":
                self.proc.wait()
                raise GameGone("the game ended (status %s) during \"%s\"" %
                               (self.proc.returncode, line))
            out = out.rstrip("\n")
            if out == "ok":
                break
            if out.startswith("error "):
                raise GameError(out[len("error "):] + " (\"%s\")" % line)
            lines.append(out)
        if not line.startswith(("state", "dump", "shot")):
            self._tree = self._state = None
        return lines

    def tree(self):
        if self._tree is None:
            self._tree = parse_tree(self.cmd("dump"))
        return self._tree

    def find(self, name_or_path, visible=True):
        """A node by path ("Layer/A/B") or by name ("#Name" or "Name"): the
        first visible one (or the first at all with visible=False)."""
        key = name_or_path
        by_name = key.startswith("#") or "/" not in key
        name = key.lstrip("#")
        first = None
        for n in self.tree():
            if (n.name == name) if by_name else (n.path == key):
                if n.visible or not visible:
                    return n
                first = first or n
        return None

    def find_all(self, prefix_or_pred):
        if callable(prefix_or_pred):
            return [n for n in self.tree() if prefix_or_pred(n)]
        return [n for n in self.tree() if n.path.startswith(prefix_or_pred)]

    def state(self):
        if self._state is None:
            lines = self.cmd("state")
            state = json.loads(lines[0])
            self._state = state
            self._life_time = state.get("time", self._life_time)
            if self.tutorial is not None:
                # Every read, wherever it is made (a solver, a machine): no phase slips by.
                self.tutorial.see(state)
            return state
        return self._state

    def total_game_time(self):
        return self.game_time + self._life_time

    # ---- what the player does
    def log(self, action):
        """One line for an action of the player."""
        self.actions += 1
        self.last_action = action
        self.note(action)

    def note(self, action):
        """One line of the log that is no action of the player (a kill, a restart)."""
        try:
            s = self.state()
            where = s["screen"] + ("/" + s["board"] if s.get("board") else "")
            if s["popups"]:
                where += "+" + s["popups"][-1]
        except GameError:
            where = "?"
        print("%9.2f %-34s %s" % (self.total_game_time(), where, action), file=self.log_file,
              flush=True)

    def tap(self, path, settle=0.1):
        self.cmd("tap " + path)
        if settle:
            self.wait(settle)

    def drag(self, a, b, settle=0.1):
        self.cmd('drag "%s" "%s"' % (a, b))
        if settle:
            self.wait(settle)

    def type(self, path, text):
        self.cmd('type "%s" "%s"' % (path, text))

    def back(self):
        self.cmd("back")

    def wait(self, seconds):
        self.cmd("wait %g" % seconds)

    def shot(self, name):
        safe = "".join(c if c.isalnum() or c in "-_." else "_" for c in name).lstrip(".")
        self.cmd("shot " + safe)
        return os.path.join(self.shots_dir, safe + ".png")
