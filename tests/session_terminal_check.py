#!/usr/bin/env python3
"""umo-script's interactive session at its prompt, typed into under a private tmux server.

    session_terminal_check.py UMO_SCRIPT

Starts umo-script with no arguments in a tmux pane with no display server (so the screen goes
nowhere and the snapshots show it), types lines with send-keys and reads the pane back, the
messages from standard error, and the snapshot that follows every line:

  - a prompt; lines run at once and the screen changes (seen in the snapshot);
  - a bad line gets its message and the session goes on; Tab completes an operation;
  - :save writes a picture; Ctrl+C drops a half-typed line;
  - Ctrl+C during a long step delay, and during a long :load, stops the drawing and gives the
    prompt back, the session going on;
  - Ctrl+D ends it with code 0, the terminal as it was, the history kept in the state folder.

Exits 77 (skipped) where tmux is not installed.
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

from display_check import SKIP, CheckFailed, wait_for
from display_terminal_check import Pane

SCREEN_BYTES = 16384


class Session(Pane):
    def __init__(self, program, workdir):
        super().__init__(program, workdir)
        self.snapshot = os.path.join(workdir, "snap")
        self.env["UMO_SNAPSHOT"] = self.snapshot
        self.env["XDG_STATE_HOME"] = os.path.join(workdir, "state")

    def start_session(self):
        # Ctrl+C while a line runs reaches the whole foreground process group, the shell that
        # started the session too: bash waits for the session and goes on after it, where dash
        # would end at once. The shell runs in the work folder, so that relative file names
        # land there.
        command = (f"env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm-256color "
                   f"{shlex.quote(self.probe)} 2>{shlex.quote(self.errors)}; "
                   f"echo umo-exit=$?; stty -a; exec sleep 600")
        self.tmux("new-session", "-d", "-s", "check", "-x", "100", "-y", "40", "-c", self.workdir,
                  "bash", "-c", command)
        self.columns, self.lines = 100, 40
        self.prompts = 0
        self.wait_prompt()

    def capture(self):
        # The whole pane with what scrolled off its top.
        return self.tmux("capture-pane", "-p", "-e", "-S", "-2000", "-t", "check")

    def text(self):
        return re.sub(r"\x1b\[[0-9;]*m", "", self.capture())

    def prompt_count(self):
        return len(re.findall(r"^umo>", self.text(), re.M))

    def wait_prompt(self, seconds=20.0):
        """Waits for a new prompt, after the ones seen before."""
        wanted = self.prompts + 1
        wait_for(f"prompt {wanted}", lambda: self.prompt_count() >= wanted, seconds=seconds)
        self.prompts = self.prompt_count()

    def type_line(self, line, keys=("Enter",)):
        self.tmux("send-keys", "-t", "check", "-l", line)
        self.tmux("send-keys", "-t", "check", *keys)
        self.wait_prompt()

    def screen(self):
        try:
            with open(self.snapshot + ".screen", "rb") as f:
                data = f.read()
            return data if len(data) == SCREEN_BYTES else None
        except OSError:
            return None

    def messages(self):
        return self.probe_output()


def check_session(s):
    s.start_session()
    if "umo-script: one operation a line" not in s.messages():
        raise CheckFailed(f"no greeting: {s.messages()}")

    # Lines run at once: the snapshot after each shows the screen.
    s.type_line("EnterMode4")
    wait_for("the cleared screen", lambda: s.screen() == bytes(SCREEN_BYTES))
    s.type_line("FillViewport 2")
    wait_for("the filled screen", lambda: s.screen() == b"\xaa" * 8000 + bytes(192) + b"\xaa" * 8000 + bytes(192))

    # A bad line: its message, and the session goes on.
    s.type_line("DrawCirlce 160 100 40 3")
    wait_for("the message", lambda: "unknown operation 'DrawCirlce'; did you mean DrawCircle?" in s.messages())
    s.type_line("ReadDot 0 0")
    wait_for("the result", lambda: "ReadDot 0 0 = 2" in s.text())

    # Tab completes an operation's name.
    s.type_line("TurtleSh", keys=("Tab", "Enter"))
    wait_for("the completed line's result", lambda: "TurtleShown = 0" in s.text())

    # :save writes the picture.
    s.type_line(":save shot.png")
    wait_for("the saved picture", lambda: os.path.exists(os.path.join(s.workdir, "shot.png")))

    # Ctrl+C drops the line typed so far.
    s.tmux("send-keys", "-t", "check", "-l", "Frob 1 2")
    s.tmux("send-keys", "-t", "check", "C-c")
    s.wait_prompt()
    s.type_line("Adapter")
    wait_for("the line after Ctrl+C", lambda: "Adapter mode=4 palette=0 color=0" in s.text())
    if "Frob" in s.messages():
        raise CheckFailed(f"the dropped line ran: {s.messages()}")

    # Ctrl+C during a long step delay: the wait ends at once, the session goes on.
    s.type_line("SetStepDelay 30000")
    s.tmux("send-keys", "-t", "check", "-l", "RevealTurtle")
    s.tmux("send-keys", "-t", "check", "Enter")
    time.sleep(0.5)
    started = time.monotonic()
    s.tmux("send-keys", "-t", "check", "C-c")
    s.wait_prompt(seconds=10)
    if time.monotonic() - started > 8:
        raise CheckFailed("Ctrl+C did not cut the step delay short")
    s.type_line("TurtleShown")
    wait_for("the session after the stop", lambda: "TurtleShown = 1" in s.text())

    # Ctrl+C during a long :load: it stops at the next operation.
    with open(os.path.join(s.workdir, "long.script"), "w") as f:
        f.write("SetStepDelay 200\n" + "TurtleForward 2\nTurnRightBy 9\n" * 200)
    s.tmux("send-keys", "-t", "check", "-l", ":load long.script")
    s.tmux("send-keys", "-t", "check", "Enter")
    time.sleep(1.0)
    s.tmux("send-keys", "-t", "check", "C-c")
    s.wait_prompt(seconds=10)
    wait_for("the stop", lambda: re.search(r"stopped after \d+ of 401 lines of long.script", s.messages()))

    # Ctrl+D ends the session, the terminal as it was; the history is kept.
    s.tmux("send-keys", "-t", "check", "C-d")
    code = s.ended()
    if code != 0:
        raise CheckFailed(f"exit code {code}, not 0: {s.messages()}")
    history = os.path.join(s.workdir, "state", "umo", "history")
    with open(history) as f:
        kept = f.read().splitlines()
    for line in ("EnterMode4", "DrawCirlce 160 100 40 3", ":save shot.png", "TurtleShown"):
        if line not in kept:
            raise CheckFailed(f"{line!r} not in the history: {kept}")
    if any("Frob" in line for line in kept):
        raise CheckFailed(f"the dropped line is in the history: {kept}")


def main():
    if len(sys.argv) != 2:
        print(f"usage: {sys.argv[0]} UMO_SCRIPT")
        return 2
    if not shutil.which("tmux"):
        print("SKIP: tmux not installed (Debian package tmux)")
        return SKIP
    with tempfile.TemporaryDirectory(prefix="umo-session-") as workdir:
        session = Session(os.path.abspath(sys.argv[1]), workdir)
        try:
            check_session(session)
        except (CheckFailed, subprocess.TimeoutExpired) as problem:
            print(f"FAIL: {problem}")
            try:
                print("pane:\n" + session.text())
                print("messages:\n" + session.messages())
            except (CheckFailed, subprocess.TimeoutExpired):
                pass
            return 1
        finally:
            session.stop()
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
