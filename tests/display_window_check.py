#!/usr/bin/env python3
"""The window display, checked from outside under a private X server.

    display_window_check.py CHECK PROBE
    display_window_check.py title UMO_TITLE PICTURE_FILE
    display_window_check.py script-show|script-session UMO_SCRIPT
    display_window_check.py game SNAKE

Starts Xvfb on a display number it picks for itself, runs the probe program there with the
display chosen by itself (a display server is reachable, so: the window), reads the window
back with xwd and drives it with xdotool. Checks:

  key           the window opens at 4:3, once (no other window flashes up before it), and
                shows the bands in the adapter's colours with sharp pixels; a key ends the
                program with code 0 and is read as its character
  keys          keys checked for as a game loop does (KeyWaiting, then ReadKey): none waits at
                first; the up arrow is read as 0 and 72, Ctrl with the left arrow as 0 and 115
  break         Ctrl+Pause ends the key read with code 255
  close         closing the window (the window manager's close request) ends it with 255
  close-drawing  so does closing it while the program draws, outside any key read
  fallback      with a display server that cannot be reached, a one-line note on standard
                error and the next display (here: none, as standard output is a file)
  interrupt     SIGINT during the key read ends it with 255
  resize        at other window sizes the picture stays 4:3, centred, black bars beside it;
                F11 (full screen) is no key for the program
  fullscreen    F11 with no window manager (Xvfb alone) fills the screen with the whole picture,
                and F11 again gives back the window as it was, the whole picture in it
  fullscreen-refused  the same where the root window says a window manager runs, but none
                carries the full-screen request out
  screenshot    F12 writes umo-YYYYMMDD-HHMMSS.png (1600 by 1200) and does not end the read;
                a second F12 in the same second does not overwrite the first
  screenshot-640  the 640-pixel-wide mode gives a 3200 by 2400 screenshot
  screenshot-folder  with UMO_SCREENSHOTS (here a relative folder) the screenshot goes there;
                the note names its whole path
  title         the title program shows the picture file: every screen pixel, at the centre of
                its block in the 960 by 720 window, in its colour of palette 1 on backdrop 1;
                a key ends it with code 0

  game          the snake example (GAME for PROBE) plays in the window: its title, then Space
                starts it, Esc ends it, and a key at its end screen ends it with code 0
  script-show   umo-script --show runs a script in the window with its step delays: the turtle
                is seen in one place and then in another; at the end a key ends it with code 0
  script-session  an interactive session (umo-script -i, its lines from a pipe) draws each line
                in the window as it comes; closing the window ends the session with code 0

Exits 77 (skipped) where Xvfb, xdotool or xwd is not installed.
"""

import array
import ctypes
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

from display_check import SKIP, CheckFailed, wait_for
from png_picture import NotAPicture, Picture, read_png

BLACK, BLUE, CYAN, MAGENTA, GREY, WHITE = 0x000000, 0x0000AA, 0x00AAAA, 0xAA00AA, 0xAAAAAA, 0xFFFFFF
# The probe's picture in mode 4, backdrop 1, palette 1: pixel values 0 1 2 3 from the left above
# row 100, 3 2 1 0 below. In mode 6: eight bands, black and white by turns, the other way below.
MODE4 = ([BLUE, CYAN, MAGENTA, GREY], [GREY, MAGENTA, CYAN, BLUE])
MODE6 = ([BLACK, WHITE] * 4, [WHITE, BLACK] * 4)


# --- pictures ------------------------------------------------------------------------------

def parse_xwd(data):
    """A ZPixmap XWD dump of a 24- or 32-bit TrueColor window as 0xRRGGBB values."""
    fields = struct.unpack_from(">25I", data, 0)
    header_size, _, pixmap_format, _, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14:17]
    ncolors = fields[19]
    if pixmap_format != 2 or bits_per_pixel != 32:
        raise CheckFailed(f"xwd: unexpected format {pixmap_format}, {bits_per_pixel} bits")
    start = header_size + 12 * ncolors
    words = array.array("I")
    for y in range(height):
        row = start + y * bytes_per_line
        words.frombytes(data[row:row + 4 * width])
    if (byte_order == 1) != (sys.byteorder == "big"):
        words.byteswap()

    def channel(mask):
        return (mask & -mask).bit_length() - 1

    if (red_mask, green_mask, blue_mask) == (0xFF0000, 0x00FF00, 0x0000FF):
        pixels = [w & 0xFFFFFF for w in words]
    else:
        r, g, b = channel(red_mask), channel(green_mask), channel(blue_mask)
        pixels = [(((w & red_mask) >> r) << 16) | (((w & green_mask) >> g) << 8) |
                  ((w & blue_mask) >> b) for w in words]
    return Picture(width, height, pixels)


def letterbox(width, height):
    """The largest centred 4:3 rectangle, as the window draws it."""
    if width * 3 >= height * 4:
        w, h = height * 4 // 3, height
    else:
        w, h = width, width * 3 // 4
    return (width - w) // 2, (height - h) // 2, w, h


def picture_problems(picture, bands, box, slack=1):
    """What is wrong with the picture: the bands must fill the 4:3 box, each band exactly its
    share of it (to within `slack` pixels at the seams), everything outside the box black, and
    no colour but the picture's own anywhere (sharp pixels: nothing blended at the seams)."""
    top, bottom = bands
    x0, y0, w, h = box
    problems = []
    allowed = set(top) | set(bottom) | {BLACK}
    stray = set(picture.pixels) - allowed
    if stray:
        problems.append("colours not of the picture: " + ", ".join(f"{c:06X}" for c in sorted(stray)[:5]))
    count = len(top)

    def expect(x, y, colour, where):
        if 0 <= x < picture.width and 0 <= y < picture.height and picture.at(x, y) != colour:
            problems.append(f"{where} at ({x}, {y}): {picture.at(x, y):06X}, not {colour:06X}")

    for half, colours in ((0, top), (1, bottom)):
        # Two rows inside each half, away from the seam between the halves.
        for y in (y0 + half * h // 2 + 2, y0 + (half + 1) * h // 2 - 3):
            for band, colour in enumerate(colours):
                left = x0 + band * w // count
                right = x0 + (band + 1) * w // count - 1
                for x in (left + slack, (left + right) // 2, right - slack):
                    expect(x, y, colour, f"band {band} of half {half}")
    for x, y in ((x0 - 1, y0 + h // 2), (x0 + w, y0 + h // 2), (x0 + w // 2, y0 - 1),
                 (x0 + w // 2, y0 + h)):
        expect(x, y, BLACK, "outside the picture")
    return problems


# --- Xlib, for what the command-line tools cannot do ---------------------------------------

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 24)]


class MapEvent(ctypes.Structure):
    """The start of an XMapEvent, the same in every event of the structure-notify kind:
    type, serial, send_event, display, event (the parent), window."""
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong)]


class AnyEvent(ctypes.Union):
    _fields_ = [("map", MapEvent), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE, MAP_NOTIFY = 33, 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


def xlib():
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


class MapWatcher:
    """Every top-level window mapped on the display from now on, in order: a window that is
    shown and then replaced by another flashes up on the desktop and takes with it whatever
    was done to it meanwhile."""

    def __init__(self, display):
        self.x11 = xlib()
        self.connection = self.x11.XOpenDisplay(display.encode())
        if not self.connection:
            raise CheckFailed(f"cannot open the X display {display}")
        self.x11.XSelectInput(self.connection, self.x11.XDefaultRootWindow(self.connection),
                              SUBSTRUCTURE_NOTIFY_MASK)
        self.x11.XSync(self.connection, 0)
        self.mapped = []

    def windows(self):
        self.x11.XSync(self.connection, 0)
        event = AnyEvent()
        while self.x11.XPending(self.connection):
            self.x11.XNextEvent(self.connection, ctypes.byref(event))
            if event.map.type == MAP_NOTIFY and event.map.window not in self.mapped:
                self.mapped.append(event.map.window)
        return self.mapped

    def close(self):
        if self.connection:
            self.x11.XCloseDisplay(self.connection)
            self.connection = None


# --- the X server, the window, the probe ---------------------------------------------------

class Session:
    def __init__(self, probe, workdir):
        self.probe, self.workdir = probe, workdir
        self.xvfb = self.process = self.watcher = None
        self.errors = os.path.join(workdir, "probe.err")

    def start_server(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            # -noreset: the server stays as it is when the program, its last client but the
            # check's own, disconnects, so that a tool run just then still finds it.
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        end = time.monotonic() + 20
        os.set_blocking(read_end, False)
        while not number.endswith(b"\n"):
            if time.monotonic() > end or self.xvfb.poll() is not None:
                raise CheckFailed("Xvfb did not start")
            try:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
            except BlockingIOError:
                time.sleep(0.02)
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("WAYLAND_DISPLAY", "UMO_DISPLAY", "UMO_KEYS", "UMO_SNAPSHOT")}
        self.env["DISPLAY"] = self.display
        self.watcher = MapWatcher(self.display)

    def run_probe(self, *args, program=None):
        with open(self.errors, "wb") as errors:
            self.process = subprocess.Popen([program or self.probe, *args], cwd=self.workdir, env=self.env,
                                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                            stderr=errors)

    def probe_output(self):
        with open(self.errors, encoding="utf-8", errors="replace") as f:
            return f.read()

    def tool(self, *args, check=True):
        result = subprocess.run(list(args), env=self.env, capture_output=True, timeout=20)
        if check and result.returncode != 0:
            raise CheckFailed(f"{' '.join(args)}: {result.stderr.decode(errors='replace').strip()}")
        return result.stdout

    def visible_windows(self):
        return [int(i) for i in self.tool("xdotool", "search", "--onlyvisible", "--name", "^umo$",
                                          check=False).split()]

    def window(self):
        """The program's window, once it is shown (a window made but not yet shown may still be
        replaced before it is)."""
        def found():
            if self.process.poll() is not None:
                raise CheckFailed(f"the probe ended early ({self.process.returncode}): {self.probe_output()}")
            ids = self.visible_windows()
            return ids[0] if ids else None
        self.window_id = wait_for("the window", found)
        return self.window_id

    def expect_one_window(self):
        """The window shown is the only one the program ever showed: it was not shown first and
        then made again."""
        mapped = self.watcher.windows()
        if mapped != [self.window_id]:
            raise CheckFailed(f"the program showed windows {[hex(w) for w in mapped]}, not its one "
                              f"window {self.window_id:#x} alone")

    def grab(self):
        return parse_xwd(self.tool("xwd", "-id", str(self.window_id), "-silent"))

    def grab_if_there(self):
        """The window's picture, or None where it cannot be read just now; the shown window is
        then looked up afresh (a program shows only one, as the key and title checks see to)."""
        try:
            return self.grab()
        except CheckFailed:
            ids = self.visible_windows()
            if ids:
                self.window_id = ids[-1]
            return None

    def shows(self, bands, size=None):
        """Waits until the window, at `size` if given, shows the bands letterboxed."""
        last = []

        def right():
            try:
                picture = self.grab()
            except CheckFailed as e:
                # Asked again: a window that is gone for good stays so, and says so here.
                last[:] = [str(e)]
                return None
            if size and (picture.width, picture.height) != size:
                last[:] = [f"window is {picture.width} by {picture.height}, not {size[0]} by {size[1]}"]
                return None
            last[:] = picture_problems(picture, bands, letterbox(picture.width, picture.height))
            return picture if not last else None
        try:
            return wait_for("the picture", right, every=0.1)
        except CheckFailed:
            raise CheckFailed("the window never showed the picture: " + "; ".join(last[:6]))

    def press(self, *keys):
        self.tool("xdotool", "windowfocus", str(self.window_id), check=False)
        self.tool("xdotool", "key", *keys)

    def exit_code(self, keys=None, seconds=20):
        """The probe's exit code, pressing `keys` now and then until it ends."""
        end = time.monotonic() + seconds
        while True:
            if keys and self.process.poll() is None:
                self.press(*keys)
            try:
                return self.process.wait(timeout=1.0)
            except subprocess.TimeoutExpired:
                if time.monotonic() > end:
                    raise CheckFailed("the probe did not end")

    def close_request(self):
        """What a window manager sends when the close button is clicked: WM_DELETE_WINDOW."""
        x11 = xlib()
        connection = x11.XOpenDisplay(self.display.encode())
        if not connection:
            raise CheckFailed("cannot open the X display for the close request")
        event = ClientMessage()
        event.type = CLIENT_MESSAGE
        event.window = self.window_id
        event.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        x11.XSendEvent(connection, self.window_id, 0, 0, ctypes.byref(event))
        x11.XFlush(connection)
        x11.XCloseDisplay(connection)

    def pretend_window_manager(self):
        """Marks the root window as a window manager does (_NET_SUPPORTING_WM_CHECK), with no
        window manager behind the mark to carry out any request. The connection stays open to
        the end: Xvfb forgets the mark when its last client goes."""
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                        ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        connection = x11.XOpenDisplay(self.display.encode())
        if not connection:
            raise CheckFailed("cannot open the X display to mark the root window")
        root = x11.XDefaultRootWindow(connection)
        value = ctypes.c_ulong(root)
        x11.XChangeProperty(connection, root, x11.XInternAtom(connection, b"_NET_SUPPORTING_WM_CHECK", 0),
                            x11.XInternAtom(connection, b"WINDOW", 0), 32, 0, ctypes.byref(value), 1)
        x11.XFlush(connection)
        self.marker = (x11, connection)

    def stop(self):
        if getattr(self, "marker", None):
            x11, connection = self.marker
            x11.XCloseDisplay(connection)
            self.marker = None
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.watcher:
            self.watcher.close()
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.kill()
            self.xvfb.wait()


def expect_code(session, code, wanted):
    if code != wanted:
        raise CheckFailed(f"exit code {code}, not {wanted}; probe said: {session.probe_output()}")


def screenshots(workdir):
    return sorted(f for f in os.listdir(workdir) if f.endswith(".png"))


# --- the checks ----------------------------------------------------------------------------

def check_key(s):
    s.run_probe()
    s.window()
    s.shows(MODE4, size=(960, 720))
    s.expect_one_window()
    expect_code(s, s.exit_code(keys=["a"]), 0)
    if "key 97" not in s.probe_output():
        raise CheckFailed(f"the key was not read as 'a': {s.probe_output()}")
    if "display: window" not in s.probe_output():
        raise CheckFailed(f"not the window display: {s.probe_output()}")


def check_keys(s):
    s.run_probe("--keys")
    s.window()
    s.shows(MODE4)
    wait_for("no key waiting at first", lambda: "waiting 0" in s.probe_output())
    # Pressed again until read: a press before the window has the keyboard's focus is lost.
    wait_for("the up arrow read", lambda: s.press("Up") or "key 0 72" in s.probe_output(),
             every=0.5)
    expect_code(s, s.exit_code(keys=["ctrl+Left"]), 0)
    output = s.probe_output()
    if "waiting 1" not in output or "key 0 115" not in output:
        raise CheckFailed(f"the keys were not seen waiting or not read as 0 and their codes: {output}")


def check_text(s):
    """Text mode 3 in the window: the probe's "TEXT MODE", yellow on blue from column 30 of row
    10, in the cells of 640 by 200 pixels that the 4:3 box shows, and the rest of the screen
    black."""
    yellow = 0xFFFF55
    s.run_probe("--text")
    s.window()

    def cells(picture, first, last, row):
        # The pixels of the box over those cells, less a pixel at each edge where a neighbour's
        # pixel may reach in.
        x0, y0, w, h = letterbox(picture.width, picture.height)
        left, right = x0 + first * 8 * w // 640 + 1, x0 + (last + 1) * 8 * w // 640 - 2
        top, bottom = y0 + row * 8 * h // 200 + 1, y0 + (row + 1) * 8 * h // 200 - 2
        return {picture.at(x, y) for y in range(top, bottom + 1) for x in range(left, right + 1)}

    def shown():
        picture = s.grab_if_there()
        return picture and cells(picture, 30, 38, 10) == {yellow, BLUE} and \
            cells(picture, 0, 79, 0) == {BLACK} and cells(picture, 0, 29, 10) == {BLACK}
    wait_for("the text in yellow on blue", shown, every=0.1)
    expect_code(s, s.exit_code(keys=["a"]), 0)


def check_game(s):
    s.run_probe()
    s.window()
    yellow = 0xFFFF55  # the wall, in palette 0 bright

    def title_shown():
        picture = s.grab_if_there()
        return picture and any(picture.at(x, picture.height // 2) == yellow
                               for x in range(picture.width))
    wait_for("the game's title", title_shown, every=0.1)
    # Pressed again and again: Space starts the game, Esc ends it, and any of them ends the end
    # screen once it waits.
    expect_code(s, s.exit_code(keys=["space", "Escape", "Return"], seconds=30), 0)


def check_break(s):
    s.run_probe()
    s.window()
    s.shows(MODE4)
    expect_code(s, s.exit_code(keys=["ctrl+Pause"]), 255)


def check_close(s):
    s.run_probe()
    s.window()
    s.shows(MODE4)
    s.close_request()
    expect_code(s, s.exit_code(), 255)


def check_close_drawing(s):
    s.run_probe("--animate", "20000")
    s.window()
    wait_for("the animation", lambda: s.grab().at(480, 10) != BLACK)
    s.close_request()
    expect_code(s, s.exit_code(seconds=10), 255)
    if "drawing:" in s.probe_output():
        raise CheckFailed("the program went on drawing after the window was closed")


def check_fallback(s):
    number = 9999
    while os.path.exists(f"/tmp/.X11-unix/X{number}"):
        number -= 1
    s.env["DISPLAY"] = f":{number}"
    s.run_probe()
    expect_code(s, s.exit_code(), 0)
    notes = [line for line in s.probe_output().splitlines() if line.startswith("umo:")]
    if len(notes) != 1 or "cannot start the window display" not in notes[0] or "headless" not in notes[0]:
        raise CheckFailed(f"expected one note on the fall-back to headless: {s.probe_output()}")
    if "display: headless" not in s.probe_output():
        raise CheckFailed(f"not headless: {s.probe_output()}")


def check_interrupt(s):
    s.run_probe()
    s.window()
    s.shows(MODE4)
    s.process.send_signal(signal.SIGINT)
    expect_code(s, s.exit_code(), 255)


def check_resize(s):
    s.run_probe()
    s.window()
    s.shows(MODE4)
    for width, height in ((1000, 600), (500, 700), (640, 480)):
        s.tool("xdotool", "windowsize", str(s.window_id), str(width), str(height))
        s.shows(MODE4, size=(width, height))
    # Full screen and straight back: the key read goes on, and the picture is right after.
    s.press("F11")
    s.press("F11")
    time.sleep(0.3)
    if s.process.poll() is not None:
        raise CheckFailed("F11 ended the key read")
    s.shows(MODE4, size=(640, 480))
    s.tool("xdotool", "windowsize", str(s.window_id), "800", "600")
    s.shows(MODE4, size=(800, 600))
    expect_code(s, s.exit_code(keys=["Return"]), 0)


def check_fullscreen(s, refused=False):
    if refused:
        s.pretend_window_manager()
    s.run_probe()
    s.window()
    s.shows(MODE4, size=(960, 720))
    for size in ((1280, 1024), (960, 720), (1280, 1024), (960, 720)):
        s.press("F11")
        s.shows(MODE4, size=size)
        if s.process.poll() is not None:
            raise CheckFailed("F11 ended the key read")
    # Alt+Enter does the same.
    s.press("alt+Return")
    s.shows(MODE4, size=(1280, 1024))
    expect_code(s, s.exit_code(keys=["space"]), 0)


def check_screenshot(s, mode6=False):
    bands, size = (MODE6, (3200, 2400)) if mode6 else (MODE4, (1600, 1200))
    s.run_probe(*(["--mode6"] if mode6 else []))
    s.window()
    s.shows(bands)
    s.press("F12")
    first = wait_for("the screenshot", lambda: screenshots(s.workdir))
    if not re.fullmatch(r"umo-\d{8}-\d{6}\.png", first[0]):
        raise CheckFailed(f"screenshot named {first[0]}")
    if s.process.poll() is not None:
        raise CheckFailed("F12 ended the key read")
    # The note names the whole path of the file. The file is in place a moment before the note
    # is written.
    note = f"umo: screenshot saved as {os.path.join(os.path.realpath(s.workdir), first[0])}"
    try:
        wait_for("the note", lambda: note in s.probe_output(), seconds=10)
    except CheckFailed:
        raise CheckFailed(f"no note naming the whole path ({note}): {s.probe_output()}")
    if not mode6:
        # Two in a row: the second must not replace the first.
        s.press("F12")
        both = wait_for("the second screenshot", lambda: len(screenshots(s.workdir)) == 2 and screenshots(s.workdir))
        for name in both:
            if not re.fullmatch(r"umo-\d{8}-\d{6}(-\d+)?\.png", name):
                raise CheckFailed(f"screenshot named {name}")
    expect_code(s, s.exit_code(keys=["space"]), 0)
    for name in screenshots(s.workdir):
        with open(os.path.join(s.workdir, name), "rb") as f:
            try:
                picture = read_png(f.read())
            except NotAPicture as e:
                raise CheckFailed(f"{name}: {e}")
        if (picture.width, picture.height) != size:
            raise CheckFailed(f"{name} is {picture.width} by {picture.height}, not {size[0]} by {size[1]}")
        # Every screen pixel is a whole block, so the seams fall exactly where they belong.
        problems = picture_problems(picture, bands, (0, 0) + size, slack=0)
        if problems:
            raise CheckFailed(f"{name}: " + "; ".join(problems[:6]))


def check_screenshot_folder(s):
    folder = os.path.join(s.workdir, "shots")
    os.mkdir(folder)
    s.env["UMO_SCREENSHOTS"] = "shots"
    s.run_probe()
    s.window()
    s.shows(MODE4)
    s.press("F12")
    saved = wait_for("the screenshot", lambda: screenshots(folder))
    if screenshots(s.workdir):
        raise CheckFailed(f"a screenshot in the start folder too: {screenshots(s.workdir)}")
    # The file is in place a moment before the note is written.
    note = f"umo: screenshot saved as {os.path.join(os.path.realpath(folder), saved[0])}"
    try:
        wait_for("the note", lambda: note in s.probe_output(), seconds=10)
    except CheckFailed:
        raise CheckFailed(f"no note naming the whole path ({note}): {s.probe_output()}")
    expect_code(s, s.exit_code(keys=["space"]), 0)


def turtle_place(picture):
    """The centre of the light grey pixels (the turtle's ink in palette 1), or None."""
    xs, ys = [], []
    for y in range(0, picture.height, 2):
        for x in range(0, picture.width, 2):
            if picture.at(x, y) == GREY:
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return sum(xs) / len(xs), sum(ys) / len(ys)


def check_script_show(s):
    # The pen is up: only the turtle is drawn, and it walks up the screen a step at a time.
    script = os.path.join(s.workdir, "walk.script")
    with open(script, "w") as f:
        f.write("EnterMode4\nSetBackdrop 1\nSelectPalette 1\nLiftPen\nSetStepDelay 120\n"
                "RevealTurtle\n" + "TurtleForward 3\n" * 30 + "TurtleYPos\n")
    s.run_probe("--show", script)
    s.window()
    def place():
        picture = s.grab_if_there()
        return picture and turtle_place(picture)
    first = wait_for("the turtle", place)
    time.sleep(0.8)
    second = wait_for("the turtle again", place)
    if second[1] >= first[1] - 10:
        raise CheckFailed(f"the turtle did not walk up: from {first} to {second}")
    if s.process.poll() is not None:
        raise CheckFailed(f"it ended before the end of its steps: {s.probe_output()}")
    # The script ends and waits for a key; the last place is 90 pixels up from the start, the
    # window 3.6 pixels a screen row.
    wait_for("the note that it waits", lambda: "a key in the window ends it" in s.probe_output())
    last = wait_for("the turtle at the end", place)
    if last[1] >= second[1]:
        raise CheckFailed(f"the turtle is not further up at the end: {second} then {last}")
    expect_code(s, s.exit_code(keys=["space"]), 0)


def check_script_session(s):
    with open(s.errors, "wb") as errors:
        s.process = subprocess.Popen([s.probe, "-i"], cwd=s.workdir, env=s.env, stdin=subprocess.PIPE,
                                     stdout=subprocess.DEVNULL, stderr=errors)
    s.process.stdin.write(b"EnterMode4\nSetBackdrop 1\nSelectPalette 1\n")
    s.process.stdin.flush()
    s.window()
    s.shows(([BLUE] * 4, [BLUE] * 4))
    # Each line shows as it comes: the left half magenta, then the right half grey.
    s.process.stdin.write(b"PatternBox 0 0 159 199 2\n")
    s.process.stdin.flush()
    s.shows(([MAGENTA, MAGENTA, BLUE, BLUE], [MAGENTA, MAGENTA, BLUE, BLUE]))
    s.process.stdin.write(b"PatternBox 160 0 319 199 3\n")
    s.process.stdin.flush()
    s.shows(([MAGENTA, MAGENTA, GREY, GREY], [MAGENTA, MAGENTA, GREY, GREY]))
    # The window closed, the session ends, though its input is still open.
    s.close_request()
    expect_code(s, s.exit_code(seconds=10), 0)


def picture_file_colours(path):
    """The 320 by 200 picture of a picture file (7-byte header, then screen memory) as mode 4
    shows it with backdrop 1 and palette 1."""
    with open(path, "rb") as f:
        memory = f.read()[7:7 + 16384]
    shown = [BLUE, CYAN, MAGENTA, GREY]
    return [[shown[(memory[8192 * (y % 2) + 80 * (y // 2) + x // 4] >> (6 - 2 * (x % 4))) & 3]
             for x in range(320)] for y in range(200)]


def check_title(s, picture_file):
    expected = picture_file_colours(picture_file)
    shutil.copy(picture_file, os.path.join(s.workdir, "umo.pic"))
    s.run_probe(program=s.probe)
    s.window()
    wrong = []

    def right():
        try:
            picture = s.grab()
        except CheckFailed as e:
            wrong[:] = [str(e)]
            return False
        if (picture.width, picture.height) != (960, 720):
            wrong[:] = [f"window is {picture.width} by {picture.height}"]
            return False
        # Each screen pixel is a block 3 wide and 3.6 high; look at its centre.
        wrong[:] = [(x, y) for y in range(200) for x in range(320)
                    if picture.at(3 * x + 1, (36 * y + 18) // 10) != expected[y][x]]
        return not wrong
    try:
        wait_for("the title picture", right, every=0.2)
    except CheckFailed:
        if wrong and isinstance(wrong[0], str):
            raise CheckFailed(f"the window does not show the title picture: {wrong[0]}")
        raise CheckFailed(f"the window does not show the title picture: {len(wrong)} pixels wrong, "
                          f"first {wrong[:4]}")
    s.expect_one_window()
    expect_code(s, s.exit_code(keys=["space"]), 0)


CHECKS = {
    "key": check_key,
    "keys": check_keys,
    "game": check_game,
    "break": check_break,
    "close": check_close,
    "close-drawing": check_close_drawing,
    "fallback": check_fallback,
    "interrupt": check_interrupt,
    "resize": check_resize,
    "fullscreen": check_fullscreen,
    "fullscreen-refused": lambda s: check_fullscreen(s, refused=True),
    "text": check_text,
    "screenshot": check_screenshot,
    "screenshot-640": lambda s: check_screenshot(s, mode6=True),
    "screenshot-folder": check_screenshot_folder,
    "script-show": check_script_show,
    "script-session": check_script_session,
}


def main():
    title = len(sys.argv) == 4 and sys.argv[1] == "title"
    if not title and (len(sys.argv) != 3 or sys.argv[1] not in CHECKS):
        print(f"usage: {sys.argv[0]} {{{'|'.join(CHECKS)}}} PROBE | title UMO_TITLE PICTURE_FILE")
        return 2
    missing = [tool for tool in ("Xvfb", "xdotool", "xwd") if not shutil.which(tool)]
    if missing:
        print(f"SKIP: {', '.join(missing)} not installed (Debian packages xvfb, xdotool, x11-apps)")
        return SKIP
    with tempfile.TemporaryDirectory(prefix="umo-window-") as workdir:
        session = Session(os.path.abspath(sys.argv[2]), workdir)
        try:
            session.start_server()
            if title:
                check_title(session, os.path.abspath(sys.argv[3]))
            else:
                CHECKS[sys.argv[1]](session)
        except (CheckFailed, subprocess.TimeoutExpired) as problem:
            print(f"FAIL: {problem}")
            return 1
        finally:
            session.stop()
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
