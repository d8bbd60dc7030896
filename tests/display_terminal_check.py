#!/usr/bin/env python3
"""The terminal display, checked from outside under a private tmux server.

    display_terminal_check.py CHECK PROBE

Runs the probe program in a 100 by 40 tmux pane with no display server in its environment, so
that it chooses the terminal by itself, reads the pane back with capture-pane and drives it with
send-keys and signals. After the probe ends, the same pane shows its exit code and `stty -a`,
and tmux tells whether the alternate screen is still on and the cursor shown. Checks:

  key        the picture: half blocks in 24-bit colour, 4:3, centred, in the adapter's colours;
             a key ends the program with code 0 and the terminal is as it was
  keys       keys checked for as a game loop does (KeyWaiting, then ReadKey): none waits at
             first; the terminal's escape sequences for the up arrow, F5 and Ctrl with the left
             arrow are read as 0 and 72, 0 and 63, 0 and 115
  game       the snake example (GAME for PROBE) plays in the terminal: its title, then Space
             starts it, Esc ends it, and a key at its end screen ends it with code 0
  text       text mode 3 shows its cells as the terminal's own characters in their colours,
             centred in the pane
  break      Ctrl+C ends the key read with code 255, the terminal as it was
  break-drawing  Ctrl+C while the program draws, outside any key read, ends it with 255 too
  interrupt  SIGINT during the key read ends it with 255, the terminal as it was
  terminate  SIGTERM during the key read ends it as a break does, with 255, the terminal as it
             was
  hangup     SIGHUP does the same
  terminate-drawing  SIGTERM while the program draws, outside any key read, ends it with 255 too
  resize     a smaller pane gets the picture redrawn at its new size

Exits 77 (skipped) where tmux is not installed.
"""

import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from display_check import SKIP, CheckFailed, wait_for

BLUE, CYAN, MAGENTA, GREY = (0, 0, 170), (0, 170, 170), (170, 0, 170), (170, 170, 170)
# The probe's picture in mode 4, backdrop 1, palette 1: four bands, values 0 1 2 3 from the
# left above the middle, 3 2 1 0 below.
TOP, BOTTOM = [BLUE, CYAN, MAGENTA, GREY], [GREY, MAGENTA, CYAN, BLUE]
HALF_BLOCK = "\u2580"


def parse_capture(text):
    """capture-pane -e output as rows of (character, foreground, background) cells."""
    rows, fg, bg = [], None, None
    for line in text.split("\n"):
        cells, i = [], 0
        while i < len(line):
            if line[i] == "\x1b":
                match = re.match(r"\x1b\[([0-9;]*)m", line[i:])
                if not match:
                    i += 1
                    continue
                params = [int(p) if p else 0 for p in match.group(1).split(";")]
                j = 0
                while j < len(params):
                    p = params[j]
                    if p == 0:
                        fg = bg = None
                    elif p in (38, 48) and j + 4 < len(params) and params[j + 1] == 2:
                        colour = tuple(params[j + 2:j + 5])
                        fg, bg = (colour, bg) if p == 38 else (fg, colour)
                        j += 4
                    elif p in (38, 48) and j + 2 < len(params) and params[j + 1] == 5:
                        fg, bg = (("palette", params[j + 2]), bg) if p == 38 else (fg, ("palette", params[j + 2]))
                        j += 2
                    elif p == 39:
                        fg = None
                    elif p == 49:
                        bg = None
                    elif 30 <= p <= 37 or 90 <= p <= 97:
                        fg = ("palette", p)
                    elif 40 <= p <= 47 or 100 <= p <= 107:
                        bg = ("palette", p)
                    j += 1
                i += match.end()
            else:
                cells.append((line[i], fg, bg))
                i += 1
        rows.append(cells)
    return rows


def picture_problems(rows, columns, lines):
    """The picture must be the 4:3 block of half-block cells centred in a pane of this size:
    columns = min(pane width, 8/3 of its height) since a cell is one pixel across and two down,
    and the bands must sit in their quarters, the same colour in both halves of each cell."""
    width = min(columns, lines * 8 // 3)
    height = min(lines, (width * 3 + 4) // 8)
    left, top = (columns - width) // 2, (lines - height) // 2
    problems = []

    def cell(row, column):
        line = rows[row] if row < len(rows) else []
        return line[column] if column < len(line) else (" ", None, None)

    for half, colours in ((0, TOP), (1, BOTTOM)):
        for row in (top + half * height // 2 + 1, top + (half + 1) * height // 2 - 2):
            for band, colour in enumerate(colours):
                first, last = left + band * width // 4, left + (band + 1) * width // 4 - 1
                for column in (first + 1, (first + last) // 2, last - 1):
                    got = cell(row, column)
                    if got != (HALF_BLOCK, colour, colour):
                        problems.append(f"cell ({column}, {row}): {got}, not a half block in {colour}")
    # Nothing drawn outside the picture; its corners drawn.
    for column, row in ((left, top), (left + width - 1, top + height - 1)):
        if cell(row, column)[0] != HALF_BLOCK:
            problems.append(f"corner cell ({column}, {row}) not drawn")
    for column, row in ((left - 1, top + height // 2), (left + width, top + height // 2),
                        (left + width // 2, top - 1), (left + width // 2, top + height)):
        if 0 <= column < columns and 0 <= row < lines and cell(row, column)[0] == HALF_BLOCK:
            problems.append(f"cell ({column}, {row}) drawn outside the picture")
    return problems


class Pane:
    def __init__(self, probe, workdir):
        self.probe, self.workdir = probe, workdir
        self.socket = f"umo-check-{os.getpid()}"
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "UMO_DISPLAY", "UMO_KEYS", "TMUX")}
        self.env["TERM"] = "xterm-256color"
        self.errors = os.path.join(workdir, "probe.err")

    def tmux(self, *args):
        result = subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args], env=self.env,
                                capture_output=True, timeout=20)
        if result.returncode != 0:
            raise CheckFailed(f"tmux {' '.join(args)}: {result.stderr.decode(errors='replace').strip()}")
        return result.stdout.decode(errors="replace")

    def start(self, columns=100, lines=40, arguments=()):
        # sh -c reads no line with an editor of its own, so the `stty -a` after the probe shows
        # the terminal just as the probe left it.
        command = (f"env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm-256color COLORTERM=truecolor "
                   f"{shlex.join([self.probe, *arguments])} 2>{shlex.quote(self.errors)}; "
                   f"echo umo-exit=$?; stty -a; exec sleep 600")
        self.tmux("new-session", "-d", "-s", "check", "-x", str(columns), "-y", str(lines),
                  "sh", "-c", command)
        self.columns, self.lines = columns, lines

    def flag(self, name):
        return self.tmux("display-message", "-p", "-t", "check", "#{" + name + "}").strip()

    def capture(self):
        return self.tmux("capture-pane", "-p", "-e", "-t", "check")

    def probe_pid(self):
        shell = int(self.flag("pane_pid"))
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open(f"/proc/{entry}/stat") as f:
                        fields = f.read().rsplit(")", 1)[1].split()
                except OSError:
                    continue
                if int(fields[1]) == shell:
                    return int(entry)
        return None

    def probe_output(self):
        try:
            with open(self.errors, encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def shows_picture(self, columns=None, lines=None):
        columns, lines = columns or self.columns, lines or self.lines
        last = []

        def right():
            if "umo-exit=" in self.capture():
                raise CheckFailed(f"the probe ended early: {self.capture().strip()} {self.probe_output()}")
            if self.flag("alternate_on") != "1" or self.flag("cursor_flag") != "0":
                last[:] = ["not on the alternate screen with the cursor hidden"]
                return False
            last[:] = picture_problems(parse_capture(self.capture()), columns, lines)
            return not last
        try:
            wait_for("the picture", right, every=0.1)
        except CheckFailed:
            raise CheckFailed("the pane never showed the picture: " + "; ".join(last[:6]))
        if "38;2;" not in self.capture():
            raise CheckFailed("no 24-bit colours in the pane")

    def ended(self, keys=None):
        """The probe's exit code as the pane shows it, after sending `keys` once; then checks
        that the terminal is back as it was.

        The keys go once: a terminal loses no key, and a second Ctrl+C that arrived after the
        probe had put the terminal back would be a SIGINT to the pane's shell as well, which
        would end before it printed the exit code."""
        if keys:
            self.tmux("send-keys", "-t", "check", *keys)

        def exit_line():
            return re.search(r"umo-exit=(\d+)", self.capture())
        try:
            found = wait_for("the probe to end", exit_line, seconds=30, every=0.05)
        except CheckFailed:
            raise CheckFailed(f"the probe did not end: {self.probe_output()}")
        code = int(found.group(1))
        settings = wait_for("stty -a", lambda: "speed" in self.capture() and self.capture())
        words = settings.split()
        for setting in ("icanon", "echo", "isig", "icrnl", "opost"):
            if setting not in words or "-" + setting in words:
                raise CheckFailed(f"terminal left without {setting}: {settings}")
        if self.flag("alternate_on") != "0":
            raise CheckFailed("terminal left on the alternate screen")
        if self.flag("cursor_flag") != "1":
            raise CheckFailed("terminal left with the cursor hidden")
        return code

    def stop(self):
        try:
            self.tmux("kill-server")
        except (CheckFailed, subprocess.TimeoutExpired):
            pass


def expect(pane, code, wanted):
    if code != wanted:
        raise CheckFailed(f"exit code {code}, not {wanted}; probe said: {pane.probe_output()}")


def check_key(p):
    p.start()
    p.shows_picture()
    expect(p, p.ended(keys=["a"]), 0)
    output = p.probe_output()
    if "display: terminal" not in output or "key 97" not in output:
        raise CheckFailed(f"not the terminal display, or the key not read as 'a': {output}")


def check_keys(p):
    p.start(arguments=["--keys"])
    p.shows_picture()
    wait_for("no key waiting at first", lambda: "waiting 0" in p.probe_output())
    expect(p, p.ended(keys=["Up", "F5", "C-Left"]), 0)
    output = p.probe_output()
    read = re.findall(r"^key .*$", output, re.M)
    if "waiting 1" not in output or read != ["key 0 72", "key 0 63", "key 0 115"]:
        raise CheckFailed(f"the keys were not seen waiting or not read as 0 and their codes: {output}")


def check_game(p):
    p.start()
    wait_for("the game's title", lambda: "38;2;255;255;85" in p.capture() and HALF_BLOCK in p.capture())

    # Sent again and again: Space starts the game, Esc ends it, and any of them ends the end
    # screen once it waits.
    def ended():
        if "umo-exit=" in p.capture():
            return True
        p.tmux("send-keys", "-t", "check", "Space", "Escape", "Enter")
        return False
    wait_for("the game to end", ended, seconds=30, every=0.5)
    expect(p, p.ended(), 0)


def check_text(p):
    p.start(arguments=["--text"])

    def shown():
        rows = parse_capture(p.capture())
        # 80 by 25 cells centred in 100 by 40: column 30 of row 10 is pane column 40, row 17.
        line = rows[17] if len(rows) > 17 else []
        word = "".join(cell[0] for cell in line[40:49])
        return word == "TEXT MODE" and all(cell[1:] == ((255, 255, 85), (0, 0, 170))
                                           for cell in line[40:49])
    wait_for("the text in yellow on blue", shown, every=0.1)
    expect(p, p.ended(keys=["a"]), 0)


def check_break(p):
    p.start()
    p.shows_picture()
    expect(p, p.ended(keys=["C-c"]), 255)


def check_break_drawing(p):
    p.start(arguments=["--animate", "20000"])
    wait_for("the animation", lambda: HALF_BLOCK in p.capture())
    expect(p, p.ended(keys=["C-c"]), 255)
    if "drawing:" in p.probe_output():
        raise CheckFailed("the program went on drawing after Ctrl+C")


def check_interrupt(p):
    p.start()
    p.shows_picture()
    os.kill(p.probe_pid(), signal.SIGINT)
    expect(p, p.ended(), 255)


def check_terminate(p, sent=signal.SIGTERM):
    p.start()
    p.shows_picture()
    os.kill(p.probe_pid(), sent)
    expect(p, p.ended(), 255)


def check_hangup(p):
    check_terminate(p, signal.SIGHUP)


def check_terminate_drawing(p):
    p.start(arguments=["--animate", "20000"])
    wait_for("the animation", lambda: HALF_BLOCK in p.capture())
    os.kill(p.probe_pid(), signal.SIGTERM)
    expect(p, p.ended(), 255)
    if "drawing:" in p.probe_output():
        raise CheckFailed("the program went on drawing after SIGTERM")


def check_resize(p):
    p.start()
    p.shows_picture()
    p.tmux("resize-window", "-t", "check", "-x", "60", "-y", "20")
    p.shows_picture(60, 20)
    expect(p, p.ended(keys=["Enter"]), 0)


CHECKS = {
    "key": check_key,
    "keys": check_keys,
    "text": check_text,
    "game": check_game,
    "break": check_break,
    "break-drawing": check_break_drawing,
    "interrupt": check_interrupt,
    "terminate": check_terminate,
    "terminate-drawing": check_terminate_drawing,
    "hangup": check_hangup,
    "resize": check_resize,
}


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in CHECKS:
        print(f"usage: {sys.argv[0]} {{{'|'.join(CHECKS)}}} PROBE")
        return 2
    if not shutil.which("tmux"):
        print("SKIP: tmux not installed (Debian package tmux)")
        return SKIP
    with tempfile.TemporaryDirectory(prefix="umo-terminal-") as workdir:
        pane = Pane(os.path.abspath(sys.argv[2]), workdir)
        try:
            CHECKS[sys.argv[1]](pane)
        except (CheckFailed, subprocess.TimeoutExpired) as problem:
            print(f"FAIL: {problem}")
            try:
                print("pane:\n" + re.sub(r"\x1b\[[0-9;]*m", "", pane.capture()))
            except (CheckFailed, subprocess.TimeoutExpired):
                pass
            return 1
        finally:
            pane.stop()
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
