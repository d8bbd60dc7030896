#!/usr/bin/env python3
"""Differential fuzz: random scripts through the reference model and the real umo-script.

    python3 fuzz.py --tool PATH [--n 500] [--seed 1] [--jobs 8] [--ops A,B,...] [--fails DIR]

Only operations that the tool knows are generated (probed at start). Every discrepancy is
minimised and written to DIR/<seed>-<i>.txt (default: fails/ in the current directory) with
a short description of the difference; the exit code is 1 if there was any.
"""
import argparse
import multiprocessing
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import refscript  # noqa: E402
from model import CONSOLE_CALLS, OPERATIONS, Unit  # noqa: E402

TOOL = 'umo-script'


def run_tool(text, tool=TOOL):
    with tempfile.TemporaryDirectory() as d:
        sp = os.path.join(d, 's.txt')
        scr = os.path.join(d, 's.bin')
        with open(sp, 'w') as f:
            f.write(text)
        p = subprocess.run([tool, '--screen', scr, sp], capture_output=True, text=True, timeout=120)
        screen = open(scr, 'rb').read() if os.path.exists(scr) else None
        return p.returncode, p.stdout.splitlines(), p.stderr, screen


def available_ops(tool=TOOL):
    ops = []
    for name in list(OPERATIONS) + list(CONSOLE_CALLS):
        rc, _, err, _ = run_tool(name + ' ' + ' '.join(['0'] * 9) + '\n', tool)
        if 'unknown operation' not in err:
            ops.append(name)
    return ops


# ------------------------------------------------------------------ generator
EDGE = [0, 1, -1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 31, 32, 63, 64, 99, 100, 101, 159, 160, 198, 199,
        200, 201, 255, 256, 318, 319, 320, 321, 638, 639, 640, 641, -2, -5, -8, -50, -200, -320,
        -640, 1000, -1000, 16383, 16384, 32766, 32767, -32767, -32768, 65535, 32768, 40000]


class Gen:
    def __init__(self, rnd, ops, profile='mixed'):
        self.session = refscript.Session()
        self.profile = profile
        self.r = rnd
        self.ops = ops
        self.patterns = []
        self.blocks = []

    def coord(self, span=320):
        r = self.r.random()
        u = self.session.unit
        if r < (0.7 if self.profile == 'picture' else 0.45):
            # user coordinates relative to the present viewport, edges included
            size = (u.viewRight - u.viewLeft) if span == 320 else (u.viewTop - u.viewBottom)
            if self.r.random() < 0.5:
                return self.r.choice([0, -1, 1, size, size + 1, size - 1, size // 2, -2, size + 2])
            return self.r.randint(-3, size + 3)
        r = self.r.random()
        if self.profile == 'extreme' and r < 0.5:
            return self.r.choice([-32768, -32767, -32766, 32767, 32766, 32765, -32768 + self.r.randint(0, 700),
                                  32767 - self.r.randint(0, 700), self.r.randint(-32768, 32767)])
        if r < 0.35:
            return self.r.randint(-10, span + 10)
        if r < 0.75:
            return self.r.choice(EDGE)
        if r < 0.9:
            return self.r.randint(-400, 700)
        return self.r.randint(-32768, 32767)

    def small(self):
        return self.r.randint(-20, 60) if self.r.random() < 0.7 else self.r.choice(EDGE)

    def colour(self):
        r = self.r.random()
        if self.profile == 'mapped' and r < 0.6:
            return self.r.choice([255, 4, 7, 128, -1])
        if r < 0.55:
            return self.r.randint(0, 3)
        return self.r.choice([4, 5, 7, 15, 16, 255, 256, 257, -1, -2, 0x103, 65535, 128, 254])

    def angle(self):
        r = self.r.random()
        if r < 0.5:
            return self.r.choice([0, 1, -1, 9, 10, 30, 44, 45, 46, 89, 90, 91, 135, 180, 270, 315,
                                  359, 360, 361, -90, -180, -360, 370, -370, 720, 32767, -32768])
        return self.r.randint(-800, 800)

    def radius(self):
        r = self.r.random()
        if self.profile == 'extreme' and r < 0.6:
            return self.r.choice([32767, 32766, -32767, -32768, 32767 - self.r.randint(0, 800), 16384 + self.r.randint(-300, 300)])
        if r < 0.6:
            return self.r.randint(-4, 60)
        if r < 0.85:
            return self.r.choice([0, 1, 2, 3, -1, -2, -3, 100, 150, 200, 319, 500, 1000])
        return self.r.choice([32767, -32768, -32767, 20000, 16384, 40000, 65535])

    def distance(self):
        r = self.r.random()
        if r < 0.7:
            return self.r.randint(-40, 200)
        return self.r.choice([0, 1, -1, 319, 320, 640, 1000, 32767, -32768, 32766, -32767, 20000])

    PROFILES = {
        'mixed': {},
        'draw': {'DrawSegment': 6, 'DrawCircle': 4, 'DrawArc': 4, 'PutDot': 3, 'FloodFill': 6,
                 'PatternBox': 4, 'ReadDot': 4, 'SetColorMap': 2, 'SetViewport': 2},
        'turtle': {'TurtleForward': 10, 'TurtleBackward': 4, 'TurnLeftBy': 4, 'TurnRightBy': 4,
                   'SetCompassHeading': 3, 'TurtleSkip': 3, 'PlaceTurtle': 3, 'EnableWrap': 3,
                   'LiftPen': 2, 'LowerPen': 3, 'SetInk': 3, 'RevealTurtle': 3, 'SetViewport': 2,
                   'CenterViewport': 2, 'TurtleXPos': 2, 'TurtleYPos': 2, 'DrawArc': 2},
        'picture': {'GrabPicture': 8, 'StampPicture': 10, 'Block': 4, 'DrawSegment': 4,
                    'DrawCircle': 2, 'SetColorMap': 2, 'SetViewport': 3, 'FillViewport': 1,
                    'PatternBox': 2, 'RevealTurtle': 1},
        'mapped': {'SetColorMap': 3, 'DrawArc': 6, 'DrawCircle': 3, 'StampPicture': 6, 'GrabPicture': 4,
                   'TurtleForward': 4, 'SetInk': 3, 'RevealTurtle': 2, 'FillViewport': 2, 'PatternBox': 3,
                   'DrawSegment': 3, 'TurnLeftBy': 3, 'PutDot': 2, 'EnableWrap': 1},
        'sprite': {'RevealTurtle': 3, 'TurnLeftBy': 6, 'TurnRightBy': 4, 'SetCompassHeading': 4,
                   'TurtleForward': 5, 'PlaceTurtle': 4, 'EnableWrap': 3, 'DisableWrap': 2, 'SetInk': 3,
                   'SetViewport': 2, 'CenterViewport': 2, 'ReadDot': 2, 'ConcealTurtle': 1,
                   'GrabPicture': 2, 'FloodFill': 2, 'TurtleShown': 1},
        'extreme': {'DrawSegment': 4, 'DrawCircle': 4, 'DrawArc': 4, 'PatternBox': 3,
                    'GrabPicture': 2, 'TurtleForward': 4, 'TurtleSkip': 2, 'StampPicture': 2},
        'console': {'WriteText': 10, 'MoveCursor': 4, 'SetTextColour': 4, 'CursorColumn': 2,
                    'CursorRow': 2, 'ClearText': 1, 'DrawSegment': 3, 'FillViewport': 1,
                    'RevealTurtle': 1, 'TurtleForward': 2, 'ReadDot': 2},
    }
    # The console's calls in the other profiles now and then.
    CONSOLE_WEIGHT = 0.1

    def pick(self):
        prof = self.PROFILES[self.profile]
        names = self.ops + ['State', 'Adapter', 'Pattern', 'Block']
        weights = [prof.get(n, self.CONSOLE_WEIGHT if n in CONSOLE_CALLS else
                            1 if self.profile == 'mixed' else 0.3) for n in names]
        return self.r.choices(names, weights)[0]

    def line(self):
        op = self.pick()
        c, s = self.coord, self.small
        if op == 'Adapter':
            return 'Adapter'
        if op == 'State':
            return 'State'
        if op == 'Pattern':
            name = self.r.choice(['P0', 'P1'])
            if name not in self.patterns:
                self.patterns.append(name)
            if self.r.random() < 0.3:
                bs = [self.r.choice([0, 0xFF, 0xAA, 0x55, 0x80, 0x01]) for _ in range(8)]
            else:
                bs = [self.r.randint(0, 255) for _ in range(8)]
            return 'Pattern %s %s' % (name, ' '.join(map(str, bs)))
        if op == 'Block':
            if 'StampPicture' not in self.ops and 'GrabPicture' not in self.ops:
                return 'State'
            name = self.r.choice(['B0', 'B1', 'B2'])
            if name not in self.blocks:
                self.blocks.append(name)
            pb = self.r.choice([1, 2, 2, 0, 0x102, 3])
            w = self.r.choice([1, 2, 3, 4, 5, 7, 8, 9, 12, 17, 0, -1, -4, 0x8000, 600, 1023, 1024, 513, 512])
            h = self.r.choice([1, 2, 3, 5, 0, -1, 10, 40])
            bpr = (w * (pb & 0xFF) + 7) // 8 if w > 0 else 0
            nrows = max(h, 0)
            size = 6 + nrows * bpr
            if self.r.random() < 0.3:
                size = self.r.randint(0, size + 2)
            size = min(size, 2000)
            data = [pb & 0xFF, pb >> 8, w & 0xFF, (w >> 8) & 0xFF, h & 0xFF, (h >> 8) & 0xFF]
            data += [self.r.randint(0, 255) for _ in range(max(0, size - 6))]
            return 'Block %s %s' % (name, ' '.join(map(str, data[:size])))
        kinds = OPERATIONS[op] if op in OPERATIONS else CONSOLE_CALLS[op]
        if op in ('TurtleXPos', 'TurtleYPos', 'CompassHeading', 'TurtleShown', 'CursorColumn',
                  'CursorRow', 'KeyWaiting', 'ClearText'):
            return op
        if op == 'WriteText':
            return 'WriteText ' + self.text()
        if op == 'MoveCursor':
            return 'MoveCursor %d %d' % (self.r.choice([0, 1, 39, 40, 79, 80, -1, 200, 32767, -32768,
                                                       self.r.randint(0, 80)]),
                                         self.r.choice([0, 1, 23, 24, 25, -1, self.r.randint(0, 25)]))
        if op == 'SetTextColour':
            return 'SetTextColour %d' % self.r.choice([0, 1, 2, 3, 7, 0x80, 0x81, 0x82, 0x83, 0x1E,
                                                      0x4F, 255, 256, -1, self.r.randint(0, 255)])
        if op == 'SetPattern':
            if not self.patterns:
                return 'Pattern P0 170 85 170 85 170 85 170 85'
            return 'SetPattern ' + self.r.choice(self.patterns)
        if op == 'StampPicture':
            if not self.blocks:
                return 'State'
            return 'StampPicture %s %d %d' % (self.r.choice(self.blocks), c(), c(200) if self.r.random() < 0.5 else self.r.randint(-3, 210))
        if op == 'GrabPicture':
            name = self.r.choice(['B0', 'B1', 'B2', 'G0', 'G1'])
            if name not in self.blocks:
                self.blocks.append(name)
            x1 = c(); y1 = c(200)
            if self.r.random() < 0.6:
                x2 = x1 + self.r.randint(-20, 20); y2 = y1 + self.r.randint(-20, 20)
            else:
                x2 = c(); y2 = c(200)
            return 'GrabPicture %s %s' % (name, ' '.join(str(clamp(v)) for v in (x1, y1, x2, y2)))
        if op in ('CenterViewport',):
            return '%s %d %d %d %d' % (op, c(), c(200), s(), s())
        if op == 'SetViewport':
            if self.r.random() < 0.5:
                x1 = self.r.randint(-5, 330); y1 = self.r.randint(-5, 205)
                return 'SetViewport %d %d %d %d' % (x1, y1, x1 + self.r.randint(-3, 120), y1 + self.r.randint(-3, 90))
            return 'SetViewport %d %d %d %d' % (c(), c(200), c(), c(200))
        if op == 'DrawCircle':
            return 'DrawCircle %d %d %d %d' % (c(), c(200), self.radius(), self.colour())
        if op == 'DrawArc':
            return 'DrawArc %d %d %d %d %d' % (c(), c(200), self.angle(), self.radius(), self.colour())
        if op in ('PutDot',):
            return 'PutDot %d %d %d' % (c(), c(200), self.colour())
        if op == 'ReadDot':
            return 'ReadDot %d %d' % (c(), c(200))
        if op == 'DrawSegment':
            return 'DrawSegment %d %d %d %d %d' % (c(), c(200), c(), c(200), self.colour())
        if op == 'PatternBox':
            x1 = c(); y1 = c(200)
            if self.r.random() < 0.6:
                x2 = x1 + self.r.randint(-40, 40); y2 = y1 + self.r.randint(-40, 40)
            else:
                x2 = c(); y2 = c(200)
            return 'PatternBox %d %d %d %d %d' % (clamp(x1), clamp(y1), clamp(x2), clamp(y2), self.colour())
        if op == 'FloodFill':
            return 'FloodFill %d %d %d %d' % (c(), c(200), self.colour(), self.colour())
        if op in ('FillViewport', 'SetInk'):
            return '%s %d' % (op, self.colour())
        if op == 'SetColorMap':
            return 'SetColorMap %d %d %d %d' % tuple(self.colour() for _ in range(4))
        if op in ('SetBackdrop', 'SelectPalette'):
            return '%s %d' % (op, self.r.choice([0, 1, 2, 3, 4, 5, 15, 16, 0x1F, 0x25, 255, 256, -1]))
        if op in ('TurtleForward', 'TurtleBackward', 'TurtleSkip'):
            return '%s %d' % (op, self.distance())
        if op in ('TurnLeftBy', 'TurnRightBy', 'SetCompassHeading'):
            return '%s %d' % (op, self.angle())
        if op == 'PlaceTurtle':
            return 'PlaceTurtle %d %d' % (c(), c(200))
        if op == 'SetStepDelay':
            return 'SetStepDelay %d' % self.r.choice([0, 0, 0, 1])
        assert kinds == '', op
        return op

    # The pieces of a random text: letters, blanks, a comment's #, the escapes, bytes without a
    # glyph, and now and then many lines at once, so that the screen scrolls.
    PIECES = ['A', 'z', '0', ' ', '#', '!', '~', '\\"', '\\\\', '\\r', '\\n', '\\r\\n', '\\b', '\\a',
              '\\t', '\\x00', '\\x7f', '\\xff', '\\xC3\\xA9']

    def text(self):
        if self.r.random() < 0.1:
            return '"%s"' % ('line\\r\\n' * self.r.randint(20, 30))
        n = self.r.choice([0, 1, 2, 5, 8, 20, 45, 90])
        return '"%s"' % ''.join(self.r.choice(self.PIECES) for _ in range(n))

    def script(self, n):
        lines = []
        modes = [o for o in ('EnterMode4', 'EnterMode5', 'EnterMode6') if o in self.ops]
        if modes and self.r.random() < 0.95:
            lines.append(self.r.choice(modes))
        if 'SetViewport' in self.ops and self.r.random() < 0.3:
            x = self.r.randint(-3, 330); y = self.r.randint(-3, 202)
            lines.append('SetViewport %d %d %d %d' % (x, y, x + self.r.randint(1, 12), y + self.r.randint(1, 12)))
        if 'EnableWrap' in self.ops and self.r.random() < 0.3:
            lines.append('EnableWrap')
        if 'SetColorMap' in self.ops and self.r.random() < (0.9 if self.profile == 'mapped' else 0.3):
            lines.append('SetColorMap %d %d %d %d' % tuple(self.r.randint(0, 3) for _ in range(4)))
        if 'DrawSegment' in self.ops and self.r.random() < 0.7:
            w = 640 if lines and lines[0] == 'EnterMode6' else 320
            for _ in range(self.r.randint(1, 12)):
                k = self.r.random()
                if k < 0.5:
                    lines.append('DrawSegment %d %d %d %d %d' % (self.r.randint(-20, w + 20), self.r.randint(-20, 220),
                                 self.r.randint(-20, w + 20), self.r.randint(-20, 220), self.r.randint(1, 3)))
                elif k < 0.7 and 'DrawCircle' in self.ops:
                    lines.append('DrawCircle %d %d %d %d' % (self.r.randint(0, w), self.r.randint(0, 200),
                                 self.r.randint(1, 80), self.r.randint(1, 3)))
                elif 'PatternBox' in self.ops:
                    lines.append('Pattern PX %s' % ' '.join(str(self.r.randint(0, 255)) for _ in range(8)))
                    lines.append('SetPattern PX')
                    x = self.r.randint(-10, w); y = self.r.randint(-10, 200)
                    lines.append('PatternBox %d %d %d %d %d' % (x, y, x + self.r.randint(0, 100), y + self.r.randint(0, 80),
                                                              self.r.randint(1, 3)))
        sprite = 'RevealTurtle' in self.ops and self.r.random() < 0.5
        if sprite:
            lines.append('RevealTurtle')
        for l in lines:
            self.session.step(l)
        for _ in range(n):
            l = self.line()
            lines.append(l)
            for sub in l.split('\n'):
                self.session.step(sub)
            if modes and self.r.random() < 0.03:
                lines.append(self.r.choice(modes))
                self.session.step(lines[-1])
                if sprite:
                    lines.append('RevealTurtle')
                    self.session.step(lines[-1])
        lines.append('State')
        if 'ShowBlock' and self.blocks:
            for b in self.blocks:
                lines.append('ShowBlock ' + b)
        return '\n'.join(lines) + '\n'


def clamp(v):
    return max(-32768, min(65535, v))


# ------------------------------------------------------------------ comparison
def compare(text, tool=TOOL):
    """None when both agree, else a description."""
    try:
        mout, mscr = refscript.run(text)
    except Exception as e:  # model crash is a model bug
        return 'MODEL EXCEPTION %r' % (e,)
    rc, tout, err, tscr = run_tool(text, tool)
    if rc != 0:
        return 'TOOL rc=%d %s' % (rc, err.strip())
    if mout != tout:
        for i, (a, b) in enumerate(zip(mout, tout)):
            if a != b:
                return 'OUTPUT line %d\n  model: %s\n  tool:  %s' % (i, a, b)
        return 'OUTPUT length model %d tool %d' % (len(mout), len(tout))
    if mscr != tscr:
        return 'SCREEN ' + describe_screen(text, mscr, tscr)
    return None


def describe_screen(text, mscr, tscr):
    # pixel geometry from the last mode entry in the script
    mode = 4
    for line in text.split('\n'):
        t = line.strip()
        if t.startswith('EnterMode'):
            mode = int(t[9])
    bpp = 1 if mode == 6 else 2
    diffs = []
    for off in range(16384):
        if mscr[off] != tscr[off]:
            bank, rest = divmod(off, 8192)
            row = (rest // 80) * 2 + bank
            col = rest % 80
            for p in range(8 // bpp):
                sh = 8 - bpp * (p + 1)
                a = (mscr[off] >> sh) & ((1 << bpp) - 1)
                b = (tscr[off] >> sh) & ((1 << bpp) - 1)
                if a != b:
                    diffs.append('(col %d,row %d) model %d tool %d' % (col * (8 // bpp) + p, row, a, b))
    more = '' if len(diffs) <= 12 else ' ... (%d pixels)' % len(diffs)
    return '; '.join(diffs[:12]) + more


def minimise(text, tool=TOOL):
    lines = [l for l in text.split('\n') if l.strip()]
    kind = (compare(text, tool) or '').split(' ')[0]
    def bad(ls):
        d = compare('\n'.join(ls) + '\n', tool)
        return d is not None and d.split(' ')[0] == kind
    changed = True
    while changed:
        changed = False
        chunk = max(1, len(lines) // 2)
        while chunk >= 1:
            i = 0
            while i < len(lines):
                trial = lines[:i] + lines[i + chunk:]
                if trial and bad(trial):
                    lines = trial
                    changed = True
                else:
                    i += chunk
            chunk //= 2
    return '\n'.join(lines) + '\n'


def work(args):
    seed, idx, ops, nlines, tool = args
    rnd = random.Random(seed * 1000003 + idx)
    profile = list(Gen.PROFILES)[idx % len(Gen.PROFILES)]
    text = Gen(rnd, ops, profile).script(nlines)
    d = compare(text, tool)
    return idx, text, d


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--n', type=int, default=300)
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('--jobs', type=int, default=8)
    ap.add_argument('--lines', type=int, default=25)
    ap.add_argument('--tool', default=TOOL)
    ap.add_argument('--ops', default='')
    ap.add_argument('--no-minimise', action='store_true')
    ap.add_argument('--fails', default='fails')
    a = ap.parse_args()
    ops = a.ops.split(',') if a.ops else available_ops(a.tool)
    print('operations:', ' '.join(ops))
    os.makedirs(a.fails, exist_ok=True)
    nfail = 0
    with multiprocessing.Pool(a.jobs) as pool:
        for idx, text, d in pool.imap_unordered(work, [(a.seed, i, ops, a.lines, a.tool) for i in range(a.n)]):
            if d is None:
                continue
            nfail += 1
            small = text if a.no_minimise else minimise(text, a.tool)
            d2 = compare(small, a.tool) or d
            path = os.path.join(a.fails, '%d-%d.txt' % (a.seed, idx))
            with open(path, 'w') as f:
                f.write(small)
                f.write('\n# ' + d2.replace('\n', '\n# ') + '\n')
            print('FAIL', path, d2.split('\n')[0][:200])
    print('%d scripts, %d discrepancies' % (a.n, nfail))
    return 1 if nfail else 0


if __name__ == '__main__':
    sys.exit(main())
