#!/usr/bin/env python3
"""The page (web/), checked in a headless Chromium against the native umo-script.

    web_check.py CHECK SITE UMO_SCRIPT SOURCE_DIR

SITE is the built page (build/web/site). It is served on 127.0.0.1 from a port of the check's
own; the browser is driven over its DevTools protocol (browser.py). Checks:

  golden     every golden script of tests/scripts and the showcase, run through the page at
             instant speed: the output lines, the canvas pixels and the screen bytes are
             umo-script's; a key read is answered with space pressed on the screen
  showcase   the showcase picked and Run pressed as a person does, as written: the picture
             grows frame by frame, a frame for each line that draws, and ends as umo-script's
  editor     a script typed into the editor key by key: a typo is shown at its line while
             typing, and once mended, Run (clicked) draws what umo-script draws
  errors     a bad line found by Run: umo-script's message at its line, nothing run, the
             caret on the line
  stop       Stop ends a long drawing at the next operation and a key read at once; the next
             Run starts afresh
  keys       a key read is answered by the key pressed on the screen (letters, Enter, Esc, a
             key typed before the read); Ctrl+Break in a key read or while drawing echoes ^C
             and ends the run with 255
  pace       as written waits the step delays, fast a tenth of them, instant none; the
             output and the picture are the same at every pace
  downloads  Save PNG (the 4:3 picture in whole blocks) and Save picture file (what
             umo-script --pic writes), in both screen widths
  screen     the canvas at 4:3 with sharp pixels (every pixel seen is one of the screen's
             colours) in both screen widths, at several window sizes and in full screen
  offline    the page from the files alone (file://) runs the showcase as umo-script does

Chromium is the one on PATH, or the one UMO_CHROMIUM names. Exits 77 (skipped) where there is
none.
"""

import base64
import concurrent.futures
import http.server
import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

from browser import Browser, find_chromium
from display_check import SKIP, CheckFailed, wait_for
from png_picture import read_png


# --- umo-script, the native reference ------------------------------------------------------

class Native:
    def __init__(self, program, workdir):
        self.program, self.workdir = program, workdir

    def run(self, text):
        """umo-script on the text: its output lines, screen bytes, picture and picture file."""
        path = os.path.join(self.workdir, "native.script")
        with open(path, "w") as f:
            f.write(text)
        files = {k: os.path.join(self.workdir, "native." + k) for k in ("screen", "png", "pic")}
        run = subprocess.run([self.program, "--screen", files["screen"], "--png", files["png"],
                              "--pic", files["pic"], path], capture_output=True, text=True,
                             timeout=120)
        result = {"code": run.returncode, "lines": run.stdout.splitlines(), "error": run.stderr}
        if run.returncode == 0:
            with open(files["screen"], "rb") as f:
                result["screen"] = f.read()
            with open(files["pic"], "rb") as f:
                result["pic"] = f.read()
            with open(files["png"], "rb") as f:
                result["picture"] = read_png(f.read())
        return result

    def changing_lines(self, text):
        """How many of the script's lines change the screen, each run after the ones before."""
        lines = text.splitlines()
        ends = [n for n in range(1, len(lines) + 1)
                if lines[n - 1].strip() and not lines[n - 1].lstrip().startswith("#")]

        def screen_after(n):
            path = os.path.join(self.workdir, f"prefix-{n}.script")
            screen = os.path.join(self.workdir, f"prefix-{n}.screen")
            with open(path, "w") as f:
                f.write("\n".join(lines[:n]) + "\n")
            subprocess.run([self.program, "--screen", screen, path], check=True,
                           stdout=subprocess.DEVNULL, timeout=60)
            with open(screen, "rb") as f:
                return f.read()

        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            screens = list(pool.map(screen_after, ends))
        return sum(1 for before, after in zip(screens, screens[1:]) if before != after)


# --- the page ------------------------------------------------------------------------------

class Page:
    def __init__(self, browser, url):
        self.browser = browser
        self.url = url
        browser.open(url, "document.body.dataset.state === 'ready'")

    def js(self, expression, timeout=120.0):
        return self.browser.evaluate(expression, timeout)

    def set_script(self, text, language="script"):
        expect(self.js(f"umo.setProgram({json.dumps(text)}, '{language}')"),
               "the editor refused the program")

    def text(self):
        return self.js("umo.text()")

    def set_pace(self, pace):
        value = {"as written": 0, "fast": 1, "instant": 2}[pace]
        self.js(f"document.getElementById('pace').value = '{value}'")

    def state(self):
        return self.js("document.body.dataset.state")

    def start(self):
        """Presses Run (through the page's own button) and returns once the run is under way."""
        self.js("document.getElementById('run').click()")
        wait_for("the run to start", lambda: self.state() in ("running", "key", "done"))

    def finish(self, answer_key_reads=False, seconds=120):
        """Waits for the run to end (answering key reads with space) and returns the run."""
        def ended():
            state, reads = self.js("[document.body.dataset.state, umo.keyReads()]")
            if state == "key" and answer_key_reads:
                self.browser.key(" ", "Space", " ", 32)
                self.key_read_ended(reads)
            return state == "done"
        wait_for("the run to end", ended, seconds=seconds)
        return self.js("umo.idle()")

    def key_read_ended(self, reads):
        """Waits until the key read that was the `reads`th has ended."""
        wait_for("the key read to end", lambda: self.js(
            f"document.body.dataset.state !== 'key' || umo.keyReads() > {reads}"), seconds=10)

    def await_key_read(self):
        """Waits for a key read that waits for a key, and returns its number."""
        return wait_for("a key read", lambda: self.js(
            "document.body.dataset.state === 'key' && umo.keyReads()"), seconds=10)

    def run(self, text, pace="instant", answer_key_reads=True, language="script"):
        self.set_script(text, language)
        self.set_pace(pace)
        self.start()
        return self.finish(answer_key_reads)

    def canvas(self):
        """The canvas as (width, height, [0xRRGGBB...]); every pixel must be opaque."""
        return canvas_pixels(self.js(CANVAS))

    def reach_line(self, line, with_canvas=False):
        """The running line, looked at in the page at every turn until it is `line` or later (0
        if the run ends first), so that no line is missed however slow the round trip from
        here; with the canvas of that same turn, which the program cannot have drawn on since.
        """
        shown = CANVAS if with_canvas else "null"
        found, canvas = self.js(f"""new Promise((resolve) => {{
            const look = () => {{
              if (umo.line() >= {line} || !umo.isRunning()) resolve([umo.line(), {shown}]);
              else setTimeout(look, 0);
            }};
            look();
        }})""")
        return (found, canvas_pixels(canvas)) if with_canvas else found

    def bytes_of(self, expression):
        data = self.js(f"(() => {{ const b = {expression}; let s = '';"
                       " for (const x of b) s += String.fromCharCode(x); return btoa(s); })()")
        return base64.b64decode(data)

    def problem(self):
        return self.js("document.getElementById('problem').hidden ? '' : "
                       "document.getElementById('problem').textContent")

    def gutter_bad(self):
        return self.js("(() => { const b = document.querySelector("
                       "'.cm-lineNumbers .cm-gutterElement.bad');"
                       " return b ? Number(b.textContent) : 0; })()")

    def caret_line(self):
        return self.js("(() => { const s = umo.editor.view.state;"
                       " return s.doc.lineAt(s.selection.main.head).number; })()")


# The canvas as [width, height, its RGBA bytes in base64].
CANVAS = """(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) {
      s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    }
    return [c.width, c.height, btoa(s)];
})()"""


def canvas_pixels(shown):
    """CANVAS's value as (width, height, [0xRRGGBB...]); every pixel must be opaque."""
    width, height, data = shown
    rgba = base64.b64decode(data)
    if any(rgba[i] != 255 for i in range(3, len(rgba), 4)):
        raise CheckFailed("the canvas has pixels that are not opaque")
    pixels = [(rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2] for i in range(0, len(rgba), 4)]
    return width, height, pixels


def picture_difference(page, native_picture, shown=None):
    """Where the canvas (or the one `shown`, as Page.canvas gives it) differs from umo-script's
    PNG, or None."""
    width, height, pixels = shown or page.canvas()
    if (width, height) != (native_picture.width, native_picture.height):
        return (f"canvas {width} by {height}, umo-script's picture "
                f"{native_picture.width} by {native_picture.height}")
    for i, (got, want) in enumerate(zip(pixels, native_picture.pixels)):
        if got != want:
            differ = sum(1 for a, b in zip(pixels, native_picture.pixels) if a != b)
            return (f"{differ} pixels differ, the first at ({i % width}, {i // width}): "
                    f"{got:06x} in the canvas, {want:06x} in umo-script's picture")
    return None


def same_as_native(page, run, native, what):
    """The problems with a run, compared with umo-script's of the same script."""
    problems = []
    if run["code"] != 0:
        problems.append(f"{what}: the run {run['result']} at line {run['line']}")
    if run["lines"] != native["lines"]:
        problems.append(f"{what}: output lines {run['lines'][:6]}..., "
                        f"umo-script printed {native['lines'][:6]}...")
    difference = picture_difference(page, native["picture"])
    if difference:
        problems.append(f"{what}: {difference}")
    if page.bytes_of("umo.screen()") != native["screen"]:
        problems.append(f"{what}: the screen bytes are not umo-script's")
    return problems


def expect(condition, message):
    if not condition:
        raise CheckFailed(message)


# --- checks --------------------------------------------------------------------------------

def examples(source):
    scripts = os.path.join(source, "tests", "scripts")
    names = sorted(n for n in os.listdir(scripts) if n.endswith(".script"))
    return [os.path.join(source, "assets", "title.script")] + [os.path.join(scripts, n) for n in names]


def check_golden(c):
    problems = []
    paths = examples(c.source)
    offered = c.page.js("umoExamples.filter(e => e.language === 'script').map(e => e.name)")
    names = [os.path.splitext(os.path.basename(p))[0] for p in paths]
    expect(offered[0] == names[0] and offered[-len(names) + 1:] == names[1:],
           f"the page offers {offered}")
    for path in paths:
        with open(path) as f:
            text = f.read()
        name = os.path.basename(path)
        native = c.native.run(text)
        expect(native["code"] == 0, f"umo-script failed on {name}: {native['error']}")
        problems += same_as_native(c.page, c.page.run(text), native, name)
    expect(not problems, "\n".join(problems))
    print(f"{len(paths)} scripts as umo-script runs them")


def check_showcase(c):
    with open(examples(c.source)[0]) as f:
        text = f.read()
    page = c.page
    expect(page.js("document.getElementById('example').selectedOptions[0].textContent")
           == "title (the showcase)", "the showcase is not the example picked at first")
    # Pick another example and then the showcase again, as a person would.
    page.js("(() => { const s = document.getElementById('example'); s.value = '3';"
            " s.dispatchEvent(new Event('change')); })()")
    expect(page.text() != text, "example 3 not loaded")
    page.js("(() => { const s = document.getElementById('example'); s.value = '0';"
            " s.dispatchEvent(new Event('change')); })()")
    expect(page.text() == text, "the showcase not loaded")
    expect(page.js("document.getElementById('pace').value") == "0", "not as written at first")
    native = c.native.run(text)
    c.browser.click("#run")
    wait_for("the run to start", lambda: page.state() == "running")
    # Half-way through, the picture is part drawn.
    line, shown = page.reach_line(100, with_canvas=True)
    expect(line >= 100, "the run ended before line 100")
    expect(picture_difference(page, native["picture"], shown) is not None,
           f"the whole picture is there half-way through (at line {line})")
    run = page.finish()
    problems = same_as_native(page, run, native, "the showcase")
    expect(not problems, "\n".join(problems))
    # Every line that changes the screen shows its own frame.
    drawing = c.native.changing_lines(text)
    expect(run["frames"] >= drawing,
           f"{run['frames']} frames for {drawing} lines that draw: not drawn step by step")
    print(f"{run['frames']} frames for {drawing} lines that draw, "
          f"in {run['milliseconds'] / 1000:.1f} s")


def check_editor(c):
    page, browser = c.page, c.browser
    page.js("umo.setProgram('', 'script')")
    browser.click("#editor .cm-content")
    browser.key("a", "KeyA", None, 65, modifiers=2)  # Ctrl+A, then Delete
    browser.key("Delete", "Delete", None, 46)
    expect(page.text() == "", "the editor was not emptied")
    browser.type_text("EnterMode4\nSetBackdrop 2\nDrawCirlce 160 100 50 3\n")
    wait_for("the typo at its line", lambda: page.gutter_bad() == 3, seconds=10)
    expect(page.problem() == "line 3: unknown operation 'DrawCirlce'; did you mean DrawCircle?",
           f"problem: {page.problem()}")
    # Mend it: back to the end of line 3's name, and type the rest.
    for _ in range(len("DrawCirlce 160 100 50 3\n")):
        browser.key("Backspace", "Backspace", None, 8)
    browser.type_text("DrawCircle 160 100 50 3\nFloodFill 160 100 1 3\nReadDot 160 100\n"
                      "RevealTurtle\nTurtleForward 30\nTurtleXPos\nTurtleYPos\nState\n")
    wait_for("the mended line accepted", lambda: page.problem() == "", seconds=10)
    text = page.text()
    page.set_pace("instant")
    browser.click("#run")
    run = page.finish()
    problems = same_as_native(page, run, c.native.run(text), "the typed script")
    expect(not problems, "\n".join(problems))
    shown = page.js("document.getElementById('output').textContent")
    expect(shown.splitlines() == run["lines"], f"the output shown: {shown!r}")
    expect(page.js("document.getElementById('status').textContent") == "Ran to the end.",
           "no word that the run ended")

    # The reference lists every call that docs/reference.md does, in the editor's language, and
    # a click puts the call on a line of its own after the caret's, ready to run once filled in.
    calls = reference_calls(c.source)
    for language, name in (("script", "name"), ("python", "python")):
        page.set_script("EnterMode4\n" if language == "script" else "import umo\numo.enter_mode4()\n",
                        language)
        listed = page.js("Array.from(document.querySelectorAll('#reference-list .call'),"
                         " b => b.textContent.split(/[ (]/)[0])")
        expect(listed == [call[name] for call in calls], f"the {language} reference: {listed}")
        page.js("umo.editor.goToLine(1)")
        browser.click('#reference-list .call[data-call="PutDot"]')
        for value in ("5", "\t", "6", "\t", "3"):
            browser.type_text(value) if value != "\t" else browser.key("Tab", "Tab", None, 9)
        want = {"script": "EnterMode4\nPutDot 5 6 3\n",
                "python": "import umo\numo.put_dot(5, 6, 3)\numo.enter_mode4()\n"}[language]
        expect(page.text() == want, f"the {language} call inserted: {page.text()!r}")
    # Completion offers the calls by name.
    page.set_script("", "script")
    browser.click("#editor .cm-content")
    browser.type_text("DrawCi")
    wait_for("the completion", lambda: page.js(
        "Array.from(document.querySelectorAll('.cm-completionLabel'), e => e.textContent)")
        == ["DrawCircle"], seconds=10)
    # A suggestion is taken only once it has been seen for a moment (the editor's 75 ms), so
    # that a key pressed as it opens does not take it.
    page.js("new Promise(r => setTimeout(r, 200))")
    browser.key("Tab", "Tab", None, 9)
    expect(page.text() == "DrawCircle x y radius colour", f"completed: {page.text()!r}")


def check_errors(c):
    page = c.page
    # A good run first: a bad script must leave its picture as it is.
    good = "EnterMode4\nFillViewport 2\n"
    page.run(good)
    native_good = c.native.run(good)
    cases = [
        "EnterMode4\nSetBackdrop 1\n\n# a comment\nDrawSegment 0 0 10\nPutDot 1 1 1\n",
        "EnterMode4\nPattern p 1 2 3\n",
        "ShowBlock nothing\n",
        "EnterMode6\nSetInk 70000\n",
    ]
    for text in cases:
        native = c.native.run(text)
        expect(native["code"] == 2, f"umo-script takes {text!r}")
        # The script file's name leads umo-script's message.
        message = re.fullmatch(r"umo-script: (?:.*: )?line (\d+): (.*)\n", native["error"])
        expect(message, f"umo-script's message: {native['error']!r}")
        line = int(message.group(1))
        page.set_script(text)
        page.js("document.getElementById('run').click()")
        run = page.finish()
        expect(run["code"] == 2, f"{text!r}: the run {run['result']}")
        expect(run["lines"] == [], f"{text!r}: output {run['lines']}")
        expect(page.problem() == f"line {line}: {message.group(2)}", f"problem: {page.problem()}")
        expect(page.gutter_bad() == line, f"{text!r}: gutter marks line {page.gutter_bad()}")
        caret_line = page.caret_line()
        expect(caret_line == line, f"{text!r}: the caret is on line {caret_line}")
        expect(picture_difference(page, native_good["picture"]) is None,
               f"{text!r}: the screen changed")


LONG_DRAWING = "EnterMode4\nRevealTurtle\nSetStepDelay 100\n" + "TurtleForward 1\n" * 300


def check_stop(c):
    page = c.page
    page.set_script(LONG_DRAWING)
    page.set_pace("as written")
    page.start()
    wait_for("line 20", lambda: page.js("umo.line()") >= 20, seconds=30)
    c.browser.click("#stop")
    run = page.finish(seconds=5)
    expect(run["code"] == 1, f"the run {run['result']}")
    expect(20 <= run["line"] < 303, f"stopped at line {run['line']}")
    expect(page.js("document.getElementById('status').textContent")
           == f"Stopped at line {run['line']}.", "no word where it stopped")
    expect(page.js("document.getElementById('stop').disabled"), "Stop still offered")
    # The drawing got as far as the line where it stopped: that many steps of the turtle.
    steps = run["line"] - 3
    partial = c.native.run("EnterMode4\nRevealTurtle\n" + "TurtleForward 1\n" * steps)
    expect(picture_difference(page, partial["picture"]) is None,
           f"stopped at line {run['line']}, the picture is not the turtle {steps} steps on")

    # Stop in a long step delay ends the wait itself, not only the lines after it.
    page.set_script("EnterMode4\nRevealTurtle\nSetStepDelay 30000\nTurtleForward 5\nPutDot 0 0 3\n")
    page.start()
    wait_for("line 4", lambda: page.js("umo.line()") == 4, seconds=10)
    c.browser.click("#stop")
    run = page.finish(seconds=5)
    expect(run["code"] == 1 and run["line"] == 4, f"stopped in the wait: {run}")

    # Stop in a key read: the read ends, prints nothing, and nothing after it runs.
    page.set_script("EnterMode4\nReadKey\nPutDot 0 0 3\n")
    page.start()
    page.await_key_read()
    c.browser.click("#stop")
    run = page.finish(seconds=5)
    expect(run["code"] == 1 and run["line"] == 2 and run["lines"] == [],
           f"stopped in the key read: {run}")
    expect(page.bytes_of("umo.screen()") == bytes(16384), "the line after the key read ran")

    # The next run starts on a new machine: text mode, nothing kept.
    text = "Adapter\nState\nEnterMode4\nPutDot 5 5 1\n"
    problems = same_as_native(page, page.run(text), c.native.run(text), "the run after Stop")
    expect(not problems, "\n".join(problems))


def check_keys(c):
    page, browser = c.page, c.browser
    # An arrow is read as 0 and then its scan code, the second read without a wait; Alt with a
    # letter, and Ctrl with an arrow, as their codes on the PC.
    page.set_script("EnterMode4\nReadKey\nReadKey\nReadKey\nReadKey\nReadKey\nReadKey\n"
                    "ReadKey\nReadKey\nReadKey\nReadKey\nRevealTurtle\n"
                    "SetStepDelay 400\nTurtleForward 10\nKeyWaiting\nReadKey\nKeyWaiting\n")
    page.set_pace("as written")
    page.start()
    presses = [("a", "KeyA", "a", 65, 0), ("Q", "KeyQ", "Q", 81, 8), ("Enter", "Enter", "\r", 13, 0),
               ("Escape", "Escape", None, 27, 0), ("ArrowUp", "ArrowUp", None, 38, 0),
               ("x", "KeyX", None, 88, 1), ("ArrowLeft", "ArrowLeft", None, 37, 2)]
    reads = 0
    for key, code, text, key_code, modifiers in presses:
        wait_for("the next key read", lambda: page.js(
            f"document.body.dataset.state === 'key' && umo.keyReads() > {reads}"), seconds=10)
        reads = page.js("umo.keyReads()")
        browser.key(key, code, text, key_code, modifiers)
        page.key_read_ended(reads)
    # A key pressed while the turtle waits is kept: the key check sees it, and the next key
    # read ends at once.
    line = page.reach_line(14)
    expect(line == 14, f"the turtle's wait at line 14 not seen (line {line})")
    browser.key("x", "KeyX", "x", 88)
    run = page.finish(seconds=20)
    expect(run["code"] == 0, f"the run {run['result']}")
    expect(run["lines"] == ["ReadKey = 97", "ReadKey = 81", "ReadKey = 13", "ReadKey = 27",
                            "ReadKey = 0", "ReadKey = 72", "ReadKey = 0", "ReadKey = 45",
                            "ReadKey = 0", "ReadKey = 115", "KeyWaiting = 1", "ReadKey = 120",
                            "KeyWaiting = 0"], f"keys read: {run['lines']}")

    # Ctrl+Break, in a key read and while drawing: ^C on the screen, the run ends with 255.
    for where, text in [("in a key read", "EnterMode4\nReadKey\nPutDot 319 199 3\n"),
                        ("while drawing", LONG_DRAWING + "PutDot 319 199 3\n")]:
        page.set_script(text)
        page.start()
        if where == "in a key read":
            page.await_key_read()
        else:
            wait_for("line 10", lambda: page.js("umo.line()") >= 10, seconds=10)
        browser.key("Pause", "Pause", None, 19, modifiers=2)
        run = page.finish(seconds=5)
        expect(run["code"] == 255, f"Ctrl+Break {where}: the run {run['result']}")
        expect(run["lines"] == [], f"Ctrl+Break {where}: output {run['lines']}")
        screen = page.bytes_of("umo.screen()")
        expect(screen[8192 + 99 * 80 + 79] == 0, f"Ctrl+Break {where}: the last line ran")
        # ^C in the mode's highest colour at the cursor: the top left character cells.
        expect(any(screen[row * 80 + col] for row in range(4) for col in range(2)),
               f"Ctrl+Break {where}: no ^C on the screen")
        expect(page.js("document.getElementById('status').textContent").endswith(
            "by a break (exit code 255)."), f"Ctrl+Break {where}: no word of the break")


def check_pace(c):
    page = c.page
    text = "EnterMode4\nRevealTurtle\nSetStepDelay 300\n" + "TurtleForward 8\nTurnRightBy 72\n" * 5
    text += "TurtleXPos\nTurtleYPos\nState\n"
    native = c.native.run(text)
    waited = 10 * 300  # every step and every turn shows the turtle and waits the delay
    times = {}
    for pace in ("as written", "fast", "instant"):
        run = page.run(text, pace)
        problems = same_as_native(page, run, native, pace)
        expect(not problems, "\n".join(problems))
        times[pace] = run["milliseconds"]
    # Only the least time each pace must take: a loaded machine may take longer.
    expect(times["as written"] >= waited, f"as written took {times['as written']:.0f} ms")
    expect(times["fast"] >= waited / 10, f"fast took {times['fast']:.0f} ms")
    # Each pace waits far less than the one before it (a tenth, then nothing).
    expect(times["instant"] < times["fast"] < times["as written"], f"paces took {times}")
    print(", ".join(f"{p}: {t:.0f} ms" for p, t in times.items()))


def check_downloads(c):
    page, browser = c.page, c.browser
    downloads = os.path.join(c.workdir, "downloads")
    os.makedirs(downloads)
    browser.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads)
    for name, size in [("pictures.script", (1600, 1200)), ("lines-mode6.script", (3200, 2400))]:
        with open(os.path.join(c.source, "tests", "scripts", name)) as f:
            text = f.read()
        native = c.native.run(text)
        page.run(text)
        for f in os.listdir(downloads):
            os.remove(os.path.join(downloads, f))
        browser.click("#save-pic")
        browser.click("#save-png")

        def saved():
            files = os.listdir(downloads)
            done = [f for f in files if not f.endswith(".crdownload")]
            return done if len(done) == 2 and len(files) == 2 else None
        files = sorted(wait_for("the two downloads", saved, seconds=20))
        expect(files[1] == "umo.pic" and re.fullmatch(r"umo-\d{8}-\d{6}\.png", files[0]),
               f"{name}: saved as {files}")
        with open(os.path.join(downloads, "umo.pic"), "rb") as f:
            expect(f.read() == native["pic"], f"{name}: the picture file is not umo-script's --pic")
        with open(os.path.join(downloads, files[0]), "rb") as f:
            png = f.read()
        # The browser reads the PNG back; every block must be one screen pixel's colour.
        width, height, blocks_ok = page.js(f"""(async () => {{
            const bytes = Uint8Array.from(atob('{base64.b64encode(png).decode()}'), ch => ch.charCodeAt(0));
            const image = await createImageBitmap(new Blob([bytes], {{type: 'image/png'}}),
                                                  {{colorSpaceConversion: 'none'}});
            const c = document.createElement('canvas');
            c.width = image.width; c.height = image.height;
            const x = c.getContext('2d');
            x.drawImage(image, 0, 0);
            const big = x.getImageData(0, 0, c.width, c.height).data;
            const s = document.getElementById('screen');
            const small = s.getContext('2d').getImageData(0, 0, s.width, s.height).data;
            const bx = c.width / s.width, by = c.height / s.height;
            for (let y = 0; y < c.height; y++) for (let xx = 0; xx < c.width; xx++) {{
              const i = (y * c.width + xx) * 4;
              const j = (Math.floor(y / by) * s.width + Math.floor(xx / bx)) * 4;
              for (let k = 0; k < 4; k++) if (big[i + k] !== small[j + k]) return [c.width, c.height, false];
            }}
            return [c.width, c.height, true];
        }})()""")
        expect((width, height) == size, f"{name}: the PNG is {width} by {height}")
        expect(blocks_ok, f"{name}: the PNG's blocks are not the screen's pixels")
        expect(picture_difference(page, native["picture"]) is None, f"{name}: the canvas differs")


def check_screen(c):
    page, browser = c.page, c.browser
    expect(page.js("getComputedStyle(document.getElementById('screen')).imageRendering")
           == "pixelated", "the canvas is not drawn with sharp pixels")

    def box():
        return page.js("(() => { const s = document.getElementById('screen');"
                       " s.scrollIntoView({block: 'nearest'}); const r = s.getBoundingClientRect();"
                       " return [r.left, r.top, r.width, r.height, scrollX, scrollY]; })()")

    def sharp(where):
        """Every pixel the person sees of the screen is one of the screen's own colours."""
        left, top, width, height, scroll_x, scroll_y = box()
        # The clip is in the document's coordinates; the box in the window's.
        shot = browser.call("Page.captureScreenshot", format="png", clip={
            "x": scroll_x + left + 2, "y": scroll_y + top + 2, "width": width - 4,
            "height": height - 4, "scale": 1})
        foreign = page.js(f"""(async () => {{
            const bytes = Uint8Array.from(atob('{shot["data"]}'), ch => ch.charCodeAt(0));
            const image = await createImageBitmap(new Blob([bytes], {{type: 'image/png'}}));
            const c = document.createElement('canvas');
            c.width = image.width; c.height = image.height;
            const x = c.getContext('2d');
            x.drawImage(image, 0, 0);
            const seen = x.getImageData(0, 0, c.width, c.height).data;
            const s = document.getElementById('screen');
            const own = s.getContext('2d').getImageData(0, 0, s.width, s.height).data;
            const colours = new Set();
            for (let i = 0; i < own.length; i += 4) colours.add((own[i] << 16) | (own[i + 1] << 8) | own[i + 2]);
            let foreign = 0;
            for (let i = 0; i < seen.length; i += 4) {{
              if (!colours.has((seen[i] << 16) | (seen[i + 1] << 8) | seen[i + 2])) foreign++;
            }}
            return foreign;
        }})()""")
        expect(foreign == 0, f"{where}: {foreign} pixels shown in colours the screen does not have")

    def four_by_three(where):
        left, top, width, height, _, _ = box()
        expect(abs(width * 3 - height * 4) <= 4, f"{where}: the screen is shown {width} by {height}")

    for name, pixels in [("title.script", 320), ("lines-mode6.script", 640)]:
        folder = "assets" if name == "title.script" else os.path.join("tests", "scripts")
        with open(os.path.join(c.source, folder, name)) as f:
            page.run(f.read())
        expect(page.js("document.getElementById('screen').width") == pixels,
               f"{name}: the canvas is not {pixels} pixels wide")
        for width, height in [(1280, 900), (700, 900), (1000, 500)]:
            browser.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                         deviceScaleFactor=1, mobile=False)
            four_by_three(f"{name} in a {width} by {height} window")
            sharp(f"{name} in a {width} by {height} window")
        browser.call("Emulation.clearDeviceMetricsOverride")

    browser.click("#fullscreen")
    wait_for("full screen", lambda: page.js("document.fullscreenElement === "
                                            "document.getElementById('screen-box')"), seconds=10)
    left, top, width, height, _, _ = box()
    inner = page.js("[innerWidth, innerHeight]")
    four_by_three("full screen")
    expect(left >= 0 and top >= 0 and left + width <= inner[0] + 1 and top + height <= inner[1] + 1
           and (abs(width - inner[0]) <= 1 or abs(height - inner[1]) <= 1)
           and abs(left * 2 + width - inner[0]) <= 2 and abs(top * 2 + height - inner[1]) <= 2,
           f"full screen: the screen at {left}, {top}, {width} by {height} in {inner}")
    sharp("full screen")
    page.js("document.exitFullscreen()")


def check_offline(c):
    # The page from the files alone: no server, the program inside umo.js.
    page = Page(c.browser, "file://" + os.path.join(os.path.abspath(c.site), "index.html"))
    with open(examples(c.source)[0]) as f:
        text = f.read()
    problems = same_as_native(page, page.run(text), c.native.run(text), "the showcase from file://")
    expect(not problems, "\n".join(problems))


# --- Python programs -----------------------------------------------------------------------

def reference_calls(source):
    """The calls as scripts/reference.py reads them from docs/reference.md."""
    run = subprocess.run([sys.executable, os.path.join(source, "scripts", "reference.py"),
                          "--header", os.path.join(source, "include", "umo", "umo.hpp"),
                          "--json", "-"], capture_output=True, text=True, check=True, timeout=60)
    return json.loads(run.stdout)


class NotForPython(Exception):
    """A script that does what Python's umo refuses: it stamps a block made by hand shorter than
    its header says (a script stamps what there is; Python raises ValueError)."""


def block_bytes(header):
    """The bytes a block's header asks for, as umo.picture_block_bytes gives them."""
    if len(header) < 6:
        return 6
    bits, width, height = (int.from_bytes(header[i:i + 2], "little", signed=i > 0)
                           for i in (0, 2, 4))
    if width <= 0 or height <= 0 or bits <= 0:
        return 6
    return 6 + height * ((width * bits + 7) // 8)


def script_as_python(text, calls):
    """A script written as the Python program that does the same, with the result lines it
    prints (State, Adapter and ShowBlock lines left out: compare with native_results). Raises
    NotForPython for a script that Python's umo refuses."""
    by_name = {c["name"]: c for c in calls}
    program, blocks, patterns, short = ["import umo"], set(), set(), set()
    for raw in text.splitlines():
        words = []
        # A quoted text is one word; its escapes (\" \\ \n \r \t \a \b \xNN) are Python's.
        for word in re.findall(r'"(?:[^"\\]|\\.)*"|\S+', raw):
            if word.startswith("#"):
                break
            words.append(word)
        if not words:
            continue
        op, args = words[0], words[1:]
        if op == "Pattern":
            name = "p_" + args[0]
            value = f"bytes([{', '.join(args[1:])}])"
            # A pattern changed in place: the unit keeps a reference to it.
            program.append(f"{name}[:] = {value}" if name in patterns else f"{name} = bytearray({value})")
            patterns.add(name)
        elif op == "Block":
            program.append(f"b_{args[0]} = bytearray([{', '.join(args[1:])}])")
            blocks.add(args[0])
            data = bytes(int(a, 0) & 0xFF for a in args[1:])
            (short.add if len(data) < max(16006, block_bytes(data)) else short.discard)(args[0])
        elif op == "ReadKey":
            program.append("print('ReadKey =', ord(umo.read_key()))")
        elif op in ("State", "Adapter", "ShowBlock"):
            continue
        else:
            call = by_name[op]
            values = list(args)
            if op == "SetPattern":
                values[0] = "p_" + args[0]
            elif op in ("GrabPicture", "StampPicture"):
                if args[0] not in blocks:
                    program.append(f"b_{args[0]} = bytearray(16006)")
                    blocks.add(args[0])
                values[0] = "b_" + args[0]
                if args[0] in short:
                    if op == "StampPicture":
                        raise NotForPython(f"StampPicture {args[0]}")
                    # A grab into a block made by hand keeps what fits, as a script's does.
                    program.append("_b = bytearray(16006)")
                    program.append(f"umo.grab_picture(_b, {', '.join(values[1:])})")
                    program.append(f"b_{args[0]}[:] = _b[:len(b_{args[0]})]")
                    continue
            expression = f"umo.{call['python']}({', '.join(values)})"
            if call["cxx"][0]["result"] != "void":
                program.append(f"print({' '.join(words)!r} + ' =', int({expression}))")
            else:
                program.append(expression)
    return "\n".join(program) + "\n"


def native_results(lines):
    return [line for line in lines if not line.startswith(("State ", "Adapter ", "Block "))]


def run_python(page, text, pace="instant", seconds=120):
    run = page.run(text, pace, language="python")
    expect(run["language"] == "python", f"not run as Python: {run}")
    return run


UNITS = """import umo
u, v = umo.Unit('x enter'), umo.Unit()
u.enter_mode4(); v.enter_mode6()
u.put_dot(65536 + 10, 4 - 65536, 3)
print(bytes(u.screen)[2 * 80 + 2], sum(bytes(v.screen)), len(u.screen))
print(u.frame().shape, v.frame().shape, u.shown_frame().shape)
for call in (lambda: u.put_dot('1', 1, 1), lambda: u.grab_picture(b'x' * 99, 0, 0, 1, 1),
             lambda: u.set_pattern(bytes(3)), lambda: umo.Unit('nokey')):
    try:
        call()
    except (TypeError, ValueError) as e:
        print(type(e).__name__)
print(u.key_waiting(), repr(u.read_key()), repr(u.read_key()), repr(u.read_key()))
print(u.state.turtle_x, u.state.view_right, u.adapter.video_mode, v.adapter.shown_colors)
u.write_text('A'); print(u.cursor_column(), u.cursor_row())
with u.record(size='screen') as film:
    u.draw_circle(160, 100, 20, 2)
print(film.gif[:6], len(film.gif) > 100)
print(umo.put_dot.__doc__ == umo.Unit.put_dot.__doc__, umo.Unit.put_dot.__qualname__)
"""
UNITS_PRINT = ["12 0 16384", "(200, 320, 3) (200, 640, 3) (200, 320)", "TypeError", "TypeError",
               "ValueError", "ValueError", "True 'x' '\\r' ' '", "159 319 4 (0, 15)", "1 0",
               "b'GIF89a' True", "True Unit.put_dot"]


def native_python(c, program):
    """What the installed module's build (beside umo-script's) prints for the program, or None
    where that build has no Python module."""
    build = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(c.native.program))))
    folder = os.path.join(build, "python")
    package = os.path.join(folder, "umo")
    if not os.path.isdir(package) or not any(
            f.startswith("_umo") and f.endswith(".so") for f in os.listdir(package)):
        return None
    env = dict(os.environ, PYTHONPATH=folder, UMO_DISPLAY="headless")
    if os.environ.get("UMO_PYTHON_PRELOAD"):
        # A sanitized module: its run time first, CPython's own allocations not leak-checked.
        env.update(LD_PRELOAD=os.environ["UMO_PYTHON_PRELOAD"],
                   ASAN_OPTIONS="halt_on_error=1:detect_leaks=0")
    run = subprocess.run(["/usr/bin/python3", "-c", program], capture_output=True, text=True,
                         timeout=120, cwd=c.workdir, env=env)
    if run.returncode != 0:
        raise CheckFailed(f"the installed module: {run.stderr[-800:]}")
    return run.stdout.splitlines()


def check_python(c):
    """Every golden script, written as Python, gives umo-script's screen and result lines; an
    exception shows its traceback and marks its line; units of the program's own stay apart."""
    page, calls = c.page, reference_calls(c.source)
    problems = []
    paths = examples(c.source)
    refused = []
    # Picture blocks grabbed and stamped as Python's blocks are (the golden scripts of pictures
    # stamp blocks made short by hand, which Python refuses).
    pictures = os.path.join(c.workdir, "blocks.script")
    with open(pictures, "w") as f:
        f.write("EnterMode4\nSelectPalette 1\nDrawCircle 20 20 10 3\nFloodFill 20 20 1 3\n"
                "GrabPicture a 5 5 35 35\nStampPicture a 100 100\nSetColorMap 0 3 2 1\n"
                "StampPicture a 201 150\nSetViewport 50 50 150 120\nStampPicture a 140 60\n"
                "GrabPicture b 130 40 170 80\nEnterMode6\nStampPicture b 3 50\n"
                "DrawSegment 0 0 639 199 1\nGrabPicture c 0 0 100 30\nStampPicture c 301 100\n")
    for path in paths + [pictures]:
        with open(path) as f:
            text = f.read()
        name = os.path.basename(path)
        try:
            program = script_as_python(text, calls)
        except NotForPython:
            refused.append(name)
            continue
        native = c.native.run(text)
        run = run_python(page, program)
        if run["code"] != 0:
            problems.append(f"{name}: {run['result']}: {run.get('traceback', '')[-300:]}")
            continue
        if run["lines"] != native_results(native["lines"]):
            problems.append(f"{name}: printed {run['lines'][:4]}..., umo-script "
                            f"{native_results(native['lines'])[:4]}...")
        if page.bytes_of("umo.screen()") != native["screen"]:
            problems.append(f"{name}: the screen bytes are not umo-script's")
        difference = picture_difference(page, native["picture"])
        if difference:
            problems.append(f"{name}: {difference}")
    expect(not problems, "\n".join(problems))

    # The picture file and PNG of a Python run are made from its screen.
    native = c.native.run("EnterMode4\nSelectPalette 1\nDrawCircle 160 100 50 2\n")
    run_python(page, "import umo\numo.enter_mode4()\numo.select_palette(1)\n"
                     "umo.draw_circle(160, 100, 50, 2)\n")
    expect(page.bytes_of("umo.picture()") == native["pic"], "the picture file is not umo-script's")
    size = page.js("umo.png().then(b => createImageBitmap(b)).then(i => [i.width, i.height])")
    expect(size == [1600, 1200], f"the PNG is {size}")

    # An exception: Python's traceback in the output, its line marked and the caret on it.
    text = "import umo\numo.enter_mode4()\n\ndef bad(x):\n    return umo.put_dot(x, 1, 2)\n\nbad(1.5)\n"
    run = run_python(page, text)
    expect(run["code"] == 1 and run["line"] == 5, f"the exception's run: {run}")
    expect(run["lines"][0] == "Traceback (most recent call last):"
           and run["lines"][-1].startswith("TypeError: "), f"the traceback: {run['lines']}")
    expect('  File "program.py", line 7, in <module>' in run["lines"], f"the traceback: {run['lines']}")
    expect(page.gutter_bad() == 5 and page.caret_line() == 5,
           f"the mark at line {page.gutter_bad()}, the caret at {page.caret_line()}")
    expect(page.problem() == "line 5: " + run["lines"][-1], f"problem: {page.problem()}")
    # A line printed without its end still shows; input() meets the end of the input.
    run = run_python(page, "print('a', end='')\nprint('b', end='')\n")
    expect(run["lines"] == ["ab"], f"a line without its end: {run['lines']}")
    run = run_python(page, "input()\n")
    expect(run["lines"][-1].startswith("EOFError"), f"input(): {run['lines']}")
    run = run_python(page, "import umo\nfor i in range(3):\nprint(i)\n")
    expect(run["line"] == 3 and run["lines"][-1].startswith("IndentationError"),
           f"a syntax error: {run}")

    # Wrong types and 16-bit wraps as the module documents them; two units share nothing; the
    # units' keys, records and recordings.
    run = run_python(page, UNITS)
    expect(run["lines"] == UNITS_PRINT, f"the units: {run}")
    native = native_python(c, UNITS)
    if native is not None:
        expect(native == UNITS_PRINT, f"the installed module printed {native}")

    # The Python spiral, picked and run as a person does: drawn step by step, each step a
    # frame, and ending with the screen the installed module leaves (examples/python/expected).
    index = page.js("umoExamples.findIndex(e => e.name === 'spiral' && e.language === 'python')")
    page.js(f"(() => {{ const s = document.getElementById('example'); s.value = '{index}';"
            " s.dispatchEvent(new Event('change')); })()")
    expect(page.js("umo.language()") == "python", "the spiral is not Python")
    page.set_pace("as written")
    c.browser.click("#run")
    run = page.finish(answer_key_reads=True)
    expect(run["code"] == 0, f"the spiral: {run}")
    with open(os.path.join(c.source, "examples", "python", "expected", "spiral.screen"), "rb") as f:
        expect(page.bytes_of("umo.screen()") == f.read(),
               "the spiral's screen is not the installed module's")
    expect(run["frames"] >= 96, f"the spiral in {run['frames']} frames")
    # The other Python examples that need no keys run to their end, as the installed module runs
    # them where the build has it.
    for name, folder in (("star", ("examples", "python")), ("ball", ("web", "examples"))):
        with open(os.path.join(c.source, *folder, name + ".py")) as f:
            text = f.read()
        run_example = run_python(page, text)
        expect(run_example["code"] == 0, f"{name}.py: {run_example}")
        installed = native_python(c, text.replace("umo.read_key()", "") +
                                  "\nprint(bytes(umo.active_unit().screen).hex())\n")
        if installed is not None:
            expect(bytes.fromhex(installed[-1]) == page.bytes_of("umo.screen()"),
                   f"{name}.py on the page is not the installed module's")
    expect(len(refused) <= 3, f"not written as Python: {refused}")
    print(f"{len(paths) + 1 - len(refused)} scripts as Python programs (not {', '.join(refused)}, "
          f"which stamp short blocks); the spiral in {run['frames']} frames")


# Programs that Stop must end, each within a second: an endless loop, a long sleep, a loop that
# prints at every turn, a long step delay and a key read.
STUBBORN = {
    "an endless loop": "while True:\n    pass\n",
    "a long time.sleep": "import time\ntime.sleep(1000)\n",
    "a loop printing on every turn": "i = 0\nwhile True:\n    i += 1\n    print(i)\n",
    "a long step delay": "import umo\numo.enter_mode4()\numo.reveal_turtle()\n"
                         "umo.set_step_delay(30000)\numo.turtle_forward(5)\n",
    "a key read": "import umo\numo.enter_mode4()\numo.read_key()\n",
}


def check_python_stop(c):
    page = c.page
    isolated = page.js("umo.isolated")
    expect(isolated == (c.check == "python-stop"), f"cross-origin isolated: {isolated}")
    times = {}
    for what, text in STUBBORN.items():
        if what == "a key read" and not isolated:
            continue
        page.set_script(text, "python")
        page.set_pace("as written")
        page.start()
        # Under way: past Python's load, and a moment into the program.
        wait_for("the program to run", lambda: page.js(
            "document.getElementById('status').textContent !== "
            "'Loading Python (the first run only)…'"), seconds=120)
        if what == "a key read":
            page.await_key_read()
        page.js("new Promise(r => setTimeout(r, 300))")
        page.js("document.getElementById('stop').click()")
        run = page.finish(seconds=5)
        expect(run["code"] == 1 and run["result"] == "stopped", f"{what}: {run}")
        # From the press to the run's end, as the page saw them.
        times[what] = run["stopMilliseconds"] / 1000
        expect(times[what] < 1.0, f"{what}: stopped in {times[what]:.2f} s")
        # The next run works at once, without a reload.
        run = run_python(page, "import umo\numo.enter_mode4()\numo.put_dot(0, 0, 3)\n"
                               "print(umo.read_dot(0, 0))\n", seconds=60)
        expect(run["code"] == 0 and run["lines"] == ["3"], f"{what}: the next run {run}")
    if not isolated:
        # No shared memory: a key read says why it cannot be answered.
        run = run_python(page, "import umo\numo.enter_mode4()\numo.read_key()\n")
        expect(run["line"] == 3 and run["lines"][-1].startswith(
            "RuntimeError: read_key: keys reach a Python program only where the page is served "
            "cross-origin isolated"), f"a key read without shared memory: {run}")
    if isolated:
        # Keys answer the program's key reads; Ctrl+Break in one raises KeyboardInterrupt and
        # ends the run with 255.
        page.set_script("import umo\numo.enter_mode4()\nprint(repr(umo.read_key()), "
                        "repr(umo.read_key()))\numo.read_key()\n", "python")
        page.start()
        for key in (("a", "KeyA", "a", 65), ("Enter", "Enter", "\r", 13)):
            reads = page.await_key_read()
            c.browser.key(*key)
            page.key_read_ended(reads)
        page.await_key_read()
        c.browser.key("Pause", "Pause", None, 19, modifiers=2)
        run = page.finish(seconds=5)
        expect(run["lines"] == ["'a' '\\r'"] and run["code"] == 255, f"keys: {run}")
        # The game: key_waiting sees keys pressed while it runs, and q ends it.
        with open(os.path.join(c.source, "web", "examples", "game.py")) as f:
            page.set_script(f.read(), "python")
        page.set_pace("as written")
        page.start()
        wait_for("the score", lambda: page.js("umo.frames()") > 5, seconds=60)
        c.browser.key("w", "KeyW", "w", 87)
        c.browser.key("q", "KeyQ", "q", 81)
        run = page.finish(seconds=10)
        expect(run["code"] == 0 and run["lines"] == ["0 dots caught"], f"the game: {run}")
    print(", ".join(f"{what}: {t:.2f} s" for what, t in times.items()))


# --- Share links and the editor's limits ----------------------------------------------------

def check_share(c):
    page = Page(c.browser, c.urls["isolated"])
    programs = [("python", "import umo\n# ünïcode, and a tab\there\numo.enter_mode4()\n"),
                ("script", LONG_DRAWING)]
    for language, text in programs:
        page.set_script(text, language)
        link = page.js("umo.share()")
        expect(link.startswith(c.urls["isolated"] + "#" + language + "="), f"the link {link[:80]}")
        expect(page.js("document.getElementById('share-link').value") == link, "the link not shown")
        if language == "script":
            expect(len(link) < len(text) / 4, f"a {len(text)}-character script in a "
                                              f"{len(link)}-character link")
        # Opened anew, as a person who was sent it does.
        page.set_script("", "script")
        c.browser.call("Page.navigate", url="about:blank")
        reopened = Page(c.browser, link)
        expect(reopened.text() == text and reopened.js("umo.language()") == language,
               f"the {language} link reopened {reopened.text()[:60]!r}")
        page = reopened
    broken = c.urls["isolated"] + "#python=AAAA-not-deflate"
    c.browser.call("Page.navigate", url="about:blank")
    page = Page(c.browser, broken)
    expect(page.problem() == "The link does not carry a program this page can read.",
           f"a broken link: {page.problem()!r}")


# Pastes the text of a JavaScript expression into the editor where its caret is.
PASTE = """(() => {
    const data = new DataTransfer();
    data.setData('text/plain', %s);
    umo.editor.view.contentDOM.dispatchEvent(
        new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));
})()"""


def check_paste(c):
    """A 100,000-line program pasted into the editor; a key press after it is quick, and a
    paste past the limit is refused with a message."""
    page, browser = c.page, c.browser
    page.set_script("")
    browser.click("#editor .cm-content")
    # A paste as the browser gives one: the text on the paste event's clipboard.
    started = time.monotonic()
    page.js(PASTE % "Array.from({length: 100000}, (_, i) => `PutDot ${i % 320} ${i % 200} "
                    "${i % 4}\\n`).join('')")
    pasted = time.monotonic() - started
    expect(page.js("umo.editor.lineCount()") == 100001, "the paste did not arrive whole")
    # Keys at the end of the text and in the middle, each answered and painted.
    page.js("umo.editor.goToLine(50000)")
    worst = 0
    for _ in range(5):
        started = time.monotonic()
        browser.key("x", "KeyX", "x", 88)
        page.js("new Promise(r => requestAnimationFrame(() => r()))")
        worst = max(worst, time.monotonic() - started)
    expect(page.js("umo.text().split('\\n')[49999]").startswith("xxxxx"), "the keys not typed")
    # Slack for a loaded machine: a frozen tab takes seconds.
    expect(worst < 1.0, f"a key press took {worst:.2f} s with 100,000 lines")
    wait_for("the check of the bad line", lambda: page.gutter_bad() == 50000, seconds=30)
    # Past the limit: refused whole, with a message, and the text is as it was.
    length = page.js("umo.editor.length()")
    page.js(PASTE % "'#'.repeat(8 * 1024 * 1024)")
    wait_for("the message", lambda: "8 MiB" in page.problem(), seconds=30)
    expect(page.js("umo.editor.length()") == length, "the paste past the limit changed the text")
    print(f"100,000 lines pasted in {pasted:.2f} s; a key press at most {worst * 1000:.0f} ms")


def check_gif(c):
    """Save GIF: the run recorded in the page, a script's and a Python program's, is the file
    umo-script --record writes for the same drawing, byte for byte."""
    page, browser, calls = c.page, c.browser, reference_calls(c.source)
    page.js("document.getElementById('record').checked = true")
    names = ["title.script", "curves.script", "pictures.script", "readkey.script", "turtle-moves.script"]
    paths = [p for p in examples(c.source) if os.path.basename(p) in names]
    for path in paths:
        with open(path) as f:
            text = f.read()
        recorded = os.path.join(c.workdir, "native.gif")
        script = os.path.join(c.workdir, "recorded.script")
        with open(script, "w") as f:
            f.write(text)
        subprocess.run([c.native.program, "--record", recorded, script], check=True,
                       stdout=subprocess.DEVNULL, timeout=120)
        with open(recorded, "rb") as f:
            native = f.read()
        name = os.path.basename(path)
        try:
            as_python = [("python", script_as_python(text, calls))]
        except NotForPython:
            as_python = []
        for language, program in [("script", text)] + as_python:
            run = page.run(program, language=language)
            expect(run["code"] == 0, f"{name} as {language}: {run['result']}")
            got = page.bytes_of("umo.gif()")
            expect(got == native, f"{name} as {language}: a GIF of {len(got)} bytes, "
                                  f"umo-script's has {len(native)}")
    # The button saves it; without Record there is none to save.
    downloads = os.path.join(c.workdir, "downloads")
    os.makedirs(downloads)
    browser.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads)
    browser.click("#save-gif")
    saved = wait_for("the GIF download", lambda: [f for f in os.listdir(downloads)
                                                  if f.endswith(".gif")], seconds=20)
    with open(os.path.join(downloads, saved[0]), "rb") as f:
        expect(f.read() == native, "the saved GIF is not the run's")
    page.js("document.getElementById('record').checked = false")
    page.run("EnterMode4\n")
    expect(page.js("umo.gif() === null && document.getElementById('save-gif').disabled"),
           "a GIF offered for a run not recorded")
    print(f"{len(paths)} recordings, as scripts and as Python, umo-script's bytes")


CHECKS = {
    "golden": check_golden, "showcase": check_showcase, "editor": check_editor,
    "errors": check_errors, "stop": check_stop, "keys": check_keys, "pace": check_pace,
    "downloads": check_downloads, "screen": check_screen, "offline": check_offline,
    "python": check_python, "python-stop": check_python_stop,
    "python-stop-plain": check_python_stop, "share": check_share, "paste": check_paste,
    "gif": check_gif,
}


class Context:
    pass


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in CHECKS:
        print(__doc__)
        return 2
    check, site, program, source = sys.argv[1:5]
    chromium = find_chromium(os.environ.get("UMO_CHROMIUM"))
    if not chromium:
        print("skipped: chromium is not installed")
        return SKIP
    if not os.path.isfile(os.path.join(site, "umo.js")):
        print(f"FAIL: the page is not built in {site} (scripts/setup web builds it)")
        return 1
    # The page as ./page serves it (cross-origin isolated), and as a plain static host does.
    sys.path.insert(0, os.path.join(source, "web"))
    import serve
    servers = {}
    for kind, isolated in (("isolated", True), ("plain", False)):
        servers[kind] = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), serve.handler(site, isolated=isolated, quiet=True))
        threading.Thread(target=servers[kind].serve_forever, daemon=True).start()
    with tempfile.TemporaryDirectory(prefix="umo-web-") as workdir:
        c = Context()
        c.site, c.source, c.workdir, c.check = site, source, workdir, check
        c.native = Native(os.path.abspath(program), workdir)
        c.urls = {k: f"http://127.0.0.1:{v.server_address[1]}/index.html"
                  for k, v in servers.items()}
        try:
            with Browser(chromium, workdir) as browser:
                c.browser = browser
                if check not in ("offline", "share"):
                    c.page = Page(browser, c.urls["plain" if check.endswith("-plain")
                                                  else "isolated"])
                CHECKS[check](c)
                errors = browser.console_errors()
                if errors:
                    raise CheckFailed(f"the page reported errors: {errors}")
        except CheckFailed as problem:
            print(f"FAIL: {problem}")
            return 1
        finally:
            for server in servers.values():
                server.shutdown()
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
