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
    __slots__ = ("path", "name", "active", "_rect", "text", "visible")

    def __init__(self, path, active, rect, text):
        self.path = path
        self.name = path[path.rfind("/") + 1:]
        self.active = active          # its own flag, as the dump gives it
        self._rect = rect             # a tuple, or the dump's "x,y,w,h" until first asked
        self.text = text
        self.visible = active         # active with every ancestor (set by tree())

    @property
    def rect(self):
        """(x, y, w, h) in layer space."""
        if isinstance(self._rect, str):
            self._rect = tuple(map(float, self._rect.split(",")))
        return self._rect

    def __repr__(self):
        return "Node(%s%s)" % (self.path, "" if self.visible else ", hidden")


def _unquote(text):
    if "\\" not in text:
        return text[1:-1]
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


def _line_at(buf, mark, start):
    """Where the first line that begins with `mark`, at `start` or later, begins; or -1."""
    if start == 0 and buf.startswith(mark):
        return 0
    at = buf.find(b"\n" + mark, max(0, start - 1))
    return -1 if at < 0 else at + 1


class Answers:
    """The game's output cut into answers: the lines up to an "ok" line, or up to
    an "error ..." line. Bytes come in chunks cut anywhere; they are searched for
    the closing line only, not split line by line (a dump is hundreds of lines)."""

    def __init__(self):
        self._buf = b""
        self._searched = 0   # closing lines begin at or after this

    def feed(self, chunk):
        self._buf += chunk

    def take(self):
        """(lines, None) or (lines, error message) for the next whole answer; None
        while it has not come whole."""
        buf = self._buf
        ok = _line_at(buf, b"ok\n", self._searched)
        err = _line_at(buf, b"error ", self._searched)
        if err >= 0 and (ok < 0 or err < ok):
            end = buf.find(b"\n", err)
            if end < 0:
                self._searched = err  # its message has not come whole
                return None
            last, error = err, buf[err + len(b"error "):end].decode("utf-8")
        elif ok >= 0:
            last, end, error = ok, ok + 2, None
        else:
            self._searched = max(0, len(buf) - len(b"error "))
            return None
        self._buf, self._searched = buf[end + 1:], 0
        return buf[:last].decode("utf-8").split("\n")[:-1], error


def parse_tree(lines):
    nodes = []
    by_path = {}
    for line in lines:
        parts = line.split("\t", 3)
        if len(parts) < 3:
            continue
        path = parts[0]
        text = None
        if len(parts) > 3 and parts[3].startswith("text="):
            text = _unquote(parts[3][5:])
        node = Node(path, parts[1] == "active=1", parts[2][5:], text)  # after "rect="
        cut = path.rfind("/")
        if cut >= 0:
            parent = by_path.get(path[:cut])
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
        # Bytes on both ends: an answer (a dump is hundreds of lines) is read in bulk.
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=err, bufsize=0)
        err.close()
        self._answers = Answers()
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
        self._send(line)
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
    def _send(self, line):
        data = memoryview((line + "\n").encode("utf-8"))
        while data:  # an unbuffered pipe may take a long line in parts
            data = data[self.proc.stdin.write(data):]

    def _answer(self, line):
        """The lines of one answer, up to its "ok" (or "error ...") line."""
        got = self._answers.take()
        while got is None:
            chunk = os.read(self.proc.stdout.fileno(), 1 << 20)
            if not chunk:
                self.proc.wait()
                raise GameGone("the game ended (status %s) during \"%s\"" %
                               (self.proc.returncode, line))
            self._answers.feed(chunk)
            got = self._answers.take()
        lines, error = got
        if error is not None:
            raise GameError(error + " (\"%s\")" % line)
        return lines

    def cmd(self, line):
        if not self.alive():
            raise GameGone("the game is not running (status %s)" %
                           (self.proc.returncode if self.proc else None))
        try:
            self._send(line)
        except (BrokenPipeError, OSError) as e:
            raise GameGone("the game is gone: %s" % e)
        lines = self._answer(line)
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
