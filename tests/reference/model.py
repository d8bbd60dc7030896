"""A second, independent implementation of the umo graphics unit and of the console's text
(Python 3, standard library only), written from the rules of the operations and of the BIOS
character service without looking at the C++ code. It runs the
same script language as umo-script, pixel-exact: the screen is the 16,384-byte image and
GraphState is kept field by field. fuzz.py compares the two on random scripts.
"""
import math
import time

from shapes import TURTLE_SHAPES
from textfont import GLYPHS


def w16(v):
    """Wrap to signed 16-bit."""
    v &= 0xFFFF
    return v - 0x10000 if v & 0x8000 else v


def u16(v):
    return v & 0xFFFF


def u32(v):
    return v & 0xFFFFFFFF


SINE_TABLE = [round(math.sin(math.radians(k)) * 65536) for k in range(90)] + [65535]
assert SINE_TABLE[1] == 1144 and SINE_TABLE[29] == 31772 and SINE_TABLE[71] == 61966
assert SINE_TABLE[89] == 65526 and SINE_TABLE[45] == 46341 and SINE_TABLE[60] == 56756
QUADRANT_SIGNS = [0, 2, 3, 1]
OCTANT_FLAGS = [4, 3, 1, 6, 2, 5, 7, 0]
ARC_STEPS = [(1, 0), (-1, 1), (0, 0), (-1, -1), (0, 0), (1, -1), (0, 0), (1, 1),
             (0, 0), (-1, 1), (0, 0), (-1, -1), (0, 0), (1, -1), (0, 0), (1, 1)]
SOLID = bytearray([0xFF] * 8)

# modeFlags bits
TURTLE_STEP = 1
WRAP_ENABLED = 2
POINT_WRAPPED = 4
TURTLE_VISIBLE = 8
PEN_LIFTED = 16


def sine_of(a):
    if a >= 180:
        a -= 180
    if a > 90:
        a = 180 - a
    return SINE_TABLE[a]


class Unit:
    def __init__(self, sleep=False):
        self.screen = bytearray(16384)
        self.sleep = sleep
        # adapter / BIOS
        self.video_mode = 3
        self.last_palette = 0
        self.last_color = 0
        # GraphState
        self.turtleX = (159 << 16) | 0x8000
        self.turtleY = (100 << 16) | 0x8000
        self.viewLeft = 0
        self.viewBottom = 0
        self.viewRight = 319
        self.viewTop = 199
        self.screenMaxX = 319
        self.columnShift = 2
        self.pixelInByteMask = 3
        self.bitsPerPixel = 2
        self.colorMask = 3
        self.pixelClearMask = 0xFC
        self.inkColor = 3
        self.modeFlags = 0
        self.patternRef = SOLID
        self.heading = 90
        self.headingSigns = 2
        self.headingSine = 65535
        self.headingCosine = 0
        self.homeX = 159
        self.homeY = 100
        self.stepDelay = 0
        self.colorSelect = 1
        self.shapeFlags = 0
        self.shapeRef = 0
        self.savedCount = 0
        self.colorMap = list(range(256))
        self.savedUnder = [0] * 43
        # the console: the cursor as the BIOS keeps it, the text colour, direct video
        self.cursor_column = 0
        self.cursor_row = 0
        self.text_colour = 7
        self.direct_video = True
        # the keyboard without a display: nobody presses a key, so a key check that finds none
        # finds a space at the next check (a script reads no keys, so it then stays there)
        self.space_waiting = False
        self.checked_in_vain = False

    # ---------------------------------------------------------------- helpers
    @staticmethod
    def int_word(fx):
        return w16(fx >> 16)

    @staticmethod
    def frac_word(fx):
        return fx & 0xFFFF

    def set_int_words(self, x, y):
        self.turtleX = u32((u16(x) << 16) | (self.turtleX & 0xFFFF))
        self.turtleY = u32((u16(y) << 16) | (self.turtleY & 0xFFFF))

    def locate(self, x, y):
        r = 199 - y
        base = 40 * (r & ~1)
        if (y & 1) == 0:
            base += 8192
        base += x >> self.columnShift
        off = base & 0xFFFF
        shift = (self.pixelInByteMask - (x & self.pixelInByteMask)) * self.bitsPerPixel
        return off, shift

    def in_view(self, x, y):
        return self.viewLeft <= x <= self.viewRight and self.viewBottom <= y <= self.viewTop

    def rd(self, off):
        assert 0 <= off < 16384, off
        return self.screen[off]

    def wr(self, off, v):
        assert 0 <= off < 16384, off
        self.screen[off] = v & 0xFF

    def put_pixel_rule(self, off, shift, colour):
        """Write one pixel at (off, shift) by the colour rule with the given 8-bit colour."""
        byte = self.rd(off)
        cm = self.colorMask
        pv = (byte >> shift) & cm
        if colour > cm:
            # ColorMap entry of the rotated byte, lowest field: the target of the pixel value
            rot = ((byte >> shift) | (byte << (8 - shift))) & 0xFF if shift else byte
            nv = self.colorMap[rot] & cm
        else:
            nv = colour
        byte = (byte & ~(cm << shift) & 0xFF) | (nv << shift)
        self.wr(off, byte)

    def write_pixel(self, x, y):
        if not self.in_view(x, y):
            return
        off, shift = self.locate(x, y)
        self.put_pixel_rule(off, shift, self.inkColor)

    def wrap_point(self, x, y):
        W = self.viewRight - self.viewLeft + 1
        H = self.viewTop - self.viewBottom + 1
        moved = not self.in_view(x, y)
        x = self.viewLeft + ((x - self.viewLeft) % W)
        y = self.viewBottom + ((y - self.viewBottom) % H)
        if moved:
            self.modeFlags |= POINT_WRAPPED
        else:
            self.modeFlags &= ~POINT_WRAPPED
        return x, y

    # ---------------------------------------------------------------- heading / home
    def apply_heading(self, a):
        h = a % 360
        self.heading = h
        self.headingSine = sine_of(h)
        self.headingCosine = sine_of(90 - h) if h <= 90 else sine_of(450 - h)
        self.headingSigns = QUADRANT_SIGNS[h // 90]

    def turn_by(self, a):
        self.apply_heading(self.heading + a)

    def set_turtle_at(self, x, y):
        self.turtleX = (u16(x) << 16) | 0x8000
        self.turtleY = (u16(y) << 16) | 0x8000

    def home_turtle(self):
        self.homeX = (self.viewLeft + self.viewRight) // 2
        self.homeY = (self.viewBottom + self.viewTop + 1) // 2
        self.set_turtle_at(self.homeX, self.homeY)
        self.apply_heading(90)

    def advance_turtle(self, d):
        s = self.headingSigns
        m = d
        if d < 0:
            s = ~s & 0xFF
            m = -d
        f = self.headingSine
        P = m * 65536 if f == 65535 else m * f
        if s & 1:
            self.turtleY = u32(self.turtleY - P)
        else:
            self.turtleY = u32(self.turtleY + P)
        f = self.headingCosine
        P = m * 65536 if f == 65535 else m * f
        if s & 2:
            self.turtleX = u32(self.turtleX - P)
        else:
            self.turtleX = u32(self.turtleX + P)

    # ---------------------------------------------------------------- sprite
    def orient(self, a, b):
        x, y = a, b
        if self.shapeFlags & 1:
            x, y = y, x
        if self.shapeFlags & 2:
            x = -x
        if self.shapeFlags & 4:
            y = -y
        x = w16(self.int_word(self.turtleX) + x)
        y = w16(self.int_word(self.turtleY) + y)
        return self.wrap_point(x, y)

    def draw_turtle(self):
        if not self.modeFlags & TURTLE_VISIBLE:
            return
        r = self.heading % 90
        n = (abs(r - 45) + 4) // 9
        self.shapeRef = 5 - n
        self.shapeFlags = OCTANT_FLAGS[self.heading // 45]
        pts = TURTLE_SHAPES[self.shapeRef]
        for i, (a, b) in enumerate(pts):
            x, y = self.orient(a, b)
            off, shift = self.locate(x, y)
            self.savedUnder[i] = self.rd(off)
            if not (self.modeFlags & POINT_WRAPPED) or (self.modeFlags & WRAP_ENABLED):
                self.put_pixel_rule(off, shift, self.inkColor)
        self.savedCount = len(pts)

    def erase_turtle(self):
        if not self.modeFlags & TURTLE_VISIBLE:
            return
        pts = TURTLE_SHAPES[self.shapeRef]
        for i in range(self.savedCount - 1, -1, -1):
            a, b = pts[i]
            x, y = self.orient(a, b)
            off, shift = self.locate(x, y)
            self.wr(off, self.savedUnder[i])

    def show_and_pause(self):
        if not self.modeFlags & TURTLE_VISIBLE:
            return
        self.draw_turtle()
        if self.stepDelay and self.sleep:
            time.sleep(self.stepDelay / 1000.0)

    # ---------------------------------------------------------------- modes
    def _enter_mode(self, m):
        self.direct_video = False
        self.video_mode = m
        self.cursor_column = self.cursor_row = 0
        self.screen[:] = bytes(16384)
        self.last_palette = 0
        self.viewLeft = 0
        self.viewBottom = 0
        self.viewTop = 199
        if self.video_mode == 6:
            self.screenMaxX = self.viewRight = 639
            self.columnShift, self.pixelInByteMask, self.bitsPerPixel = 3, 7, 1
            self.colorMask, self.colorSelect = 1, 0x0F
        else:
            self.screenMaxX = self.viewRight = 319
            self.columnShift, self.pixelInByteMask, self.bitsPerPixel = 2, 3, 2
            self.colorMask, self.colorSelect = 3, 0x00
        self.inkColor = self.colorMask
        self.pixelClearMask = ~self.colorMask & 0xFF
        self.last_color = self.colorSelect
        self.colorMap = list(range(256))
        self.patternRef = SOLID
        self.modeFlags = 0
        self.home_turtle()
        self.stepDelay = 0

    def EnterMode4(self):
        self._enter_mode(4)

    def EnterMode5(self):
        self._enter_mode(5)

    def EnterMode6(self):
        self._enter_mode(6)

    def SetBackdrop(self, c):
        self.colorSelect = (self.colorSelect & 0xF0) | (c & 0xFF)
        self.last_color = self.colorSelect

    def SelectPalette(self, p):
        p &= 0xFF
        self.colorSelect &= ~0x10 & 0xFF
        limit = 2 if self.video_mode == 4 else 1
        if p >= limit:
            p -= limit
            self.colorSelect |= 0x10
        self.last_palette = p
        self.last_color = self.colorSelect

    # ---------------------------------------------------------------- viewport
    def _clip_store(self, left, bottom, right, top):
        if left < 0:
            left = 0
        if right > self.screenMaxX:
            right = self.screenMaxX
        if left >= right:
            return
        if bottom < 0:
            bottom = 0
        if top > 199:
            top = 199
        if bottom >= top:
            return
        self.viewLeft, self.viewRight, self.viewBottom, self.viewTop = left, right, bottom, top

    def CenterViewport(self, x, y, width, height):
        self.erase_turtle()
        if not (width < 2 or height < 2):
            left = w16(x - (width - 1) // 2)
            right = w16(x + width // 2)  # ceil((width-1)/2)
            c = w16(199 - y)
            bottom = w16(c - height // 2)
            top = w16(c + (height - 1) // 2)
            self._clip_store(left, bottom, right, top)
        self.home_turtle()
        self.draw_turtle()

    def SetViewport(self, x1, y1, x2, y2):
        self.erase_turtle()
        self._clip_store(x1, w16(199 - y2), x2, w16(199 - y1))
        self.home_turtle()
        self.draw_turtle()

    # ---------------------------------------------------------------- dots
    def SetInk(self, c):
        self.inkColor = c & 0xFF

    def SetColorMap(self, c0, c1, c2, c3):
        t = [(c & 0xFF) & self.colorMask for c in (c0, c1, c2, c3)]
        bpp = self.bitsPerPixel
        cm = self.colorMask
        for b in range(256):
            res = 0
            for p in range(self.pixelInByteMask + 1):
                f = (b >> (p * bpp)) & cm
                res |= t[f] << (p * bpp)
            self.colorMap[b] = res

    def PutDot(self, x, y, c):
        self.erase_turtle()
        ix, iy = w16(self.viewLeft + x), w16(self.viewTop - y)
        ink, flags = self.inkColor, self.modeFlags
        self.inkColor = c & 0xFF
        self.write_pixel(ix, iy)
        self.inkColor, self.modeFlags = ink, flags
        self.draw_turtle()

    def ReadDot(self, x, y):
        self.erase_turtle()
        ix, iy = w16(self.viewLeft + x), w16(self.viewTop - y)
        if not self.in_view(ix, iy):
            res = -1
        else:
            off, shift = self.locate(ix, iy)
            res = (self.rd(off) >> shift) & self.colorMask
        self.draw_turtle()
        return res

    # ---------------------------------------------------------------- lines
    def draw_line(self, sx, sy, ex, ey):
        xdec = ex < sx
        ydec = ey < sy
        adx = abs(ex - sx)
        ady = abs(ey - sy)
        assert adx <= 65535 and ady <= 65535
        if adx >= ady:
            L, m, xmajor = adx, ady, True
        else:
            L, m, xmajor = ady, adx, False
        error = L // 2
        count = L
        x, y = sx, sy
        turtle = self.modeFlags & TURTLE_STEP
        while True:
            plot = True
            if not self.in_view(x, y):
                if turtle and (self.modeFlags & WRAP_ENABLED):
                    x, y = self.wrap_point(x, y)
                else:
                    plot = False
            if plot and not (turtle and (self.modeFlags & PEN_LIFTED)):
                off, shift = self.locate(x, y)
                self.put_pixel_rule(off, shift, self.inkColor)
            count -= 1
            if count < 0:
                return x, y
            minor = False
            if error >= m:
                error -= m
            else:
                error = error - m + L
                minor = True
            if xmajor:
                x += -1 if xdec else 1
                if minor:
                    y += -1 if ydec else 1
            else:
                y += -1 if ydec else 1
                if minor:
                    x += -1 if xdec else 1
            x, y = w16(x), w16(y)

    def DrawSegment(self, x1, y1, x2, y2, c):
        self.erase_turtle()
        sx, sy = w16(self.viewLeft + x1), w16(self.viewTop - y1)
        ex, ey = w16(self.viewLeft + x2), w16(self.viewTop - y2)
        ink, flags = self.inkColor, self.modeFlags
        self.modeFlags &= ~TURTLE_STEP
        self.inkColor = c & 0xFF
        self.draw_line(sx, sy, ex, ey)
        self.inkColor, self.modeFlags = ink, flags
        self.draw_turtle()

    # ---------------------------------------------------------------- fills
    def _solid(self, c):
        res = 0
        for p in range(self.pixelInByteMask + 1):
            res |= c << (p * self.bitsPerPixel)
        return res

    def paint_viewport(self, colour):
        cm = self.colorMask
        bpp = self.bitsPerPixel
        solid = self._solid(colour & cm)
        lpos = self.viewLeft & self.pixelInByteMask
        rpos = self.viewRight & self.pixelInByteMask
        left_mask = (0xFF >> (lpos * bpp)) & 0xFF
        right_mask = (0xFF << (8 - bpp - rpos * bpp)) & 0xFF
        middle = (self.viewRight >> self.columnShift) - (self.viewLeft >> self.columnShift) - 1
        if middle < 0:
            left_mask &= right_mask
        for y in range(self.viewBottom, self.viewTop + 1):
            off, _ = self.locate(self.viewLeft, y)
            if colour <= cm:
                b = self.rd(off)
                self.wr(off, (b & ~left_mask) | (solid & left_mask))
                if middle < 0:
                    continue
                for i in range(middle):
                    self.wr(off + 1 + i, solid)
                o = off + 1 + middle
                b = self.rd(o)
                self.wr(o, (b & ~right_mask) | (solid & right_mask))
            else:
                cmap = self.colorMap
                b = self.rd(off)
                self.wr(off, (cmap[b & left_mask] & left_mask) | (b & ~left_mask))
                if middle < 0:
                    continue
                for i in range(middle):
                    self.wr(off + 1 + i, cmap[self.rd(off + 1 + i)])
                o = off + 1 + middle
                b = self.rd(o)
                self.wr(o, (cmap[b & right_mask] & right_mask) | (b & ~right_mask))
        self.draw_turtle()

    def FillViewport(self, c):
        self.erase_turtle()
        self.paint_viewport(c & 0xFF)

    def ClearViewport(self):
        self.erase_turtle()
        self.home_turtle()
        self.paint_viewport(0)

    def SetPattern(self, pattern):
        self.patternRef = pattern

    def _corners_extent(self, x1, y1, x2, y2):
        ax, ay = w16(x1 + self.viewLeft), w16(self.viewTop - y1)
        bx, by = w16(x2 + self.viewLeft), w16(self.viewTop - y2)
        if ax >= bx:
            ax, bx = bx, ax
        if ay >= by:
            ay, by = by, ay
        # left, bottom, width, height (kept exact: width/height up to 65,536)
        return ax, ay, bx - ax + 1, by - ay + 1

    def PatternBox(self, x1, y1, x2, y2, c):
        self.erase_turtle()
        colour = c & 0xFF
        left, bottom, width, height = self._corners_extent(x1, y1, x2, y2)
        pat = self.patternRef
        y0 = max(bottom, self.viewBottom)
        y1_ = min(bottom + height - 1, self.viewTop)
        x0 = max(left, self.viewLeft)
        x1_ = min(left + width - 1, self.viewRight)
        for y in range(y0, y1_ + 1):
            k = y - bottom + 1
            pbyte = pat[(8 - k % 8) % 8]
            for x in range(x0, x1_ + 1):
                j = x - left
                if (pbyte >> (7 - (j % 8))) & 1:
                    off, shift = self.locate(x, y)
                    self.put_pixel_rule(off, shift, colour)
        self.draw_turtle()

    def _pix(self, x, y):
        off, shift = self.locate(x, y)
        return (self.rd(off) >> shift) & self.colorMask

    def _setpix(self, x, y, v):
        off, shift = self.locate(x, y)
        b = self.rd(off)
        self.wr(off, (b & ~(self.colorMask << shift)) | (v << shift))

    def FloodFill(self, x, y, fillc, borderc):
        self.erase_turtle()
        sx, sy = w16(self.viewLeft + x), w16(self.viewTop - y)
        if not self.in_view(sx, sy):
            self.draw_turtle()
            return
        fill = (fillc & 0xFF) & self.colorMask
        border = (borderc & 0xFF) & self.colorMask
        stack = []

        def stop(px, py):
            v = self._pix(px, py)
            return v == fill or v == border

        def scan(row, start, limit):
            px = start
            while px >= self.viewLeft and not stop(px, row):
                px -= 1
            run = None
            while True:
                if px >= limit:
                    return
                while True:
                    px += 1
                    if px > self.viewRight or stop(px, row):
                        if run is not None:
                            stack.append((row, run, px - 1))
                            run = None
                        break
                    self._setpix(px, row, fill)
                    if run is None:
                        run = px

        scan(sy, sx, sx)
        while stack:
            row, a, b = stack.pop()
            if row > self.viewBottom:
                scan(row - 1, a, b)
            if row < self.viewTop:
                scan(row + 1, a, b)
        self.draw_turtle()

    # ---------------------------------------------------------------- curves
    def DrawCircle(self, x, y, radius, c):
        self.erase_turtle()
        cx, cy = w16(self.viewLeft + x), w16(self.viewTop - y)
        ink, flags = self.inkColor, self.modeFlags
        self.inkColor = c & 0xFF
        if radius >= 0:
            r = radius if radius else 1
            a, b, R = r, 0, r * r

            def two(p, q):
                if p != 0:
                    self.write_pixel(w16(cx - p), w16(cy + q))
                self.write_pixel(w16(cx + p), w16(cy + q))

            def four(p, q):
                if q != 0:
                    two(p, -q)
                two(p, q)

            while True:
                if a != b:
                    four(b, a)
                four(a, b)
                b += 1
                N = R - b * b
                assert N >= 0
                q, rem = divmod(N, a)
                if 2 * rem > a:
                    q += 1
                a = (a + q) // 2
                assert a + q <= 0x1FFFF
                if not (a >= b):
                    break
        self.inkColor, self.modeFlags = ink, flags
        self.draw_turtle()

    def DrawArc(self, x, y, angle, radius, c):
        self.erase_turtle()
        s_heading, s_ink, s_flags = self.heading, self.inkColor, self.modeFlags
        s_tx, s_ty = self.turtleX, self.turtleY
        self.inkColor = c & 0xFF
        self.set_turtle_at(w16(self.viewLeft + x), w16(self.viewTop - y))
        r = None
        if radius > 0:
            r, A = radius, -angle
        elif radius < 0 and radius != -32768:
            r, A = -radius, angle
        if r is not None and r > 2 and A != 0:
            self._arc(r, A)
        self.turtleX, self.turtleY = s_tx, s_ty
        self.inkColor, self.modeFlags = s_ink, s_flags
        self.apply_heading(s_heading)
        self.draw_turtle()

    def _arc(self, r, A):
        side = 90 if A > 0 else -90
        self.turn_by(side)
        s = self.heading - 180
        if s < 0:
            s += 360
        self.advance_turtle(r)
        cx, cy = self.int_word(self.turtleX), self.int_word(self.turtleY)
        self.apply_heading(s + A)
        self.advance_turtle(r)
        e = self.heading
        if A < 0:
            lo, hi = e, s
        else:
            lo, hi = s, e
        if lo >= hi:
            hi += 360
        R = r * r
        k = 0
        self._last = (-1, -1)
        ref = [cx, cy]

        def move_ref(k):
            dx, dy = ARC_STEPS[k]
            ref[0] = w16(ref[0] + dx * r)
            ref[1] = w16(ref[1] + dy * r)

        while lo > 45:
            move_ref(k)
            k += 1
            lo -= 45
            hi -= 45
        while True:
            move_ref(k)
            self._arc_sector(lo, min(hi, 45), k % 8, r, R, ref[0], ref[1])
            k += 1
            lo = 0
            if hi < 45:
                break
            hi -= 45
        self.write_pixel(self.int_word(self.turtleX), self.int_word(self.turtleY))

    def _arc_sector(self, lo, hi, j, r, R, rx, ry):
        if lo == hi:
            return
        if j & 1:
            lo, hi = 45 - hi, 45 - lo
        first = (r * sine_of(lo)) >> 16
        last = (r * sine_of(hi) + 32768) >> 16
        st = {'u': r, 'v': 0, 'P': [rx, ry]}

        def arc_step():
            st['v'] += 1
            v = st['v']
            N = R - v * v
            if N < 0:
                return
            u = st['u']
            q, rem = divmod(N, u)
            if 2 * rem > u:
                q += 1
            u2 = (u + q + 1) // 2
            d = u - u2
            st['u'] = u2
            dx, dy = [(-d, 1), (1, -d), (-1, -d), (d, 1), (d, -1), (-1, d), (1, d), (-d, -1)][j]
            P = st['P']
            P[0] = w16(P[0] + dx)
            P[1] = w16(P[1] + dy)

        for _ in range(first):
            arc_step()
        P = st['P']
        self.write_pixel(P[0], P[1])
        v = first
        stopped = False
        while v < last:
            arc_step()
            v += 1
            if (P[0], P[1]) == self._last:
                stopped = True
                break
            self.write_pixel(P[0], P[1])
        if not stopped:
            self._last = (P[0], P[1])

    # ---------------------------------------------------------------- pictures
    def GrabPicture(self, block, x1, y1, x2, y2):
        self.erase_turtle()
        left, bottom, width, height = self._corners_extent(x1, y1, x2, y2)
        n = len(block)
        for i in range(min(2, n)):
            block[i] = 0
        L = max(left, self.viewLeft)
        Rt = min(left + width - 1, self.viewRight)
        w = Rt - L + 1
        if w >= 0:
            B = max(bottom, self.viewBottom)
            T = min(bottom + height - 1, self.viewTop)
            h = T - B + 1
            if h < -32768:
                # The 16-bit difference would wrap to a large positive row count for a
                # rectangle far below the viewport; the height stays negative (-32768).
                h = -32768
            bpp = self.bitsPerPixel
            bpr = (w * bpp + 7) // 8
            need = 6 + (h * bpr if h > 0 else 0)
            if n >= need:
                block[0:6] = bytes([bpp, 0, w & 0xFF, (w >> 8) & 0xFF,
                                    h & 0xFF, (h >> 8) & 0xFF])
                pos = 6
                b = (L & self.pixelInByteMask) * bpp
                for yy in range(B, T + 1):
                    off, _ = self.locate(L, yy)
                    for i in range(bpr):
                        if b == 0:
                            block[pos] = self.rd(off + i)
                        else:
                            word = (self.rd(off + i) << 8) | self.rd(off + i + 1)
                            block[pos] = ((word << b) >> 8) & 0xFF
                        pos += 1
        self.draw_turtle()

    def StampPicture(self, block, x, y):
        self.erase_turtle()
        self._stamp(block, x, y)
        self.draw_turtle()

    def _stamp(self, block, x, y):
        X, Y = w16(self.viewLeft + x), w16(self.viewTop - y)
        n = len(block)
        if n < 6:
            return
        pixel_bits = block[0] | (block[1] << 8)
        width = w16(block[2] | (block[3] << 8))
        height = w16(block[4] | (block[5] << 8))
        bpp = self.bitsPerPixel
        if width == 0 or X > self.viewRight or X + width - 1 < self.viewLeft or (pixel_bits & 0xFF) != bpp:
            return
        if width < 0:
            return
        bpr = (width * bpp + 7) // 8
        if bpr > 128:
            return
        if n < 6 + (height * bpr if height > 0 else 0):
            return
        pim, cs = self.pixelInByteMask, self.columnShift
        b = (X & pim) * bpp
        Rt = min(X + width - 1, self.viewRight)
        L = max(X, self.viewLeft)
        skip = (self.viewLeft >> cs) - (X >> cs) if X < self.viewLeft else 0
        lm = (0xFF >> ((L & pim) * bpp)) & 0xFF
        rm = (0xFF << (8 - bpp - (Rt & pim) * bpp)) & 0xFF
        inner = (Rt >> cs) - (L >> cs) - 1
        cmap = self.colorMap
        for i in range(height if height > 0 else 0):
            yy = Y + i
            if yy > self.viewTop:
                break
            if yy < self.viewBottom:
                continue
            row = block[6 + i * bpr: 6 + (i + 1) * bpr]

            def src(idx):
                return row[idx] if 0 <= idx < bpr else 0

            def dest(t):
                if b == 0:
                    v = src(skip + t)
                else:
                    v = ((src(skip + t - 1) << (8 - b)) | (src(skip + t) >> b)) & 0xFF
                return cmap[v]

            off, _ = self.locate(L, yy)
            if inner < 0:
                m = lm & rm
                s = self.rd(off)
                self.wr(off, (dest(0) & m) | (s & ~m))
                continue
            s = self.rd(off)
            self.wr(off, (dest(0) & lm) | (s & ~lm))
            for t in range(1, inner + 1):
                self.wr(off + t, dest(t))
            t = inner + 1
            s = self.rd(off + t)
            self.wr(off + t, (dest(t) & rm) | (s & ~rm))

    # ---------------------------------------------------------------- turtle
    def TurtleHome(self):
        self.erase_turtle()
        self.home_turtle()
        self.show_and_pause()

    def PlaceTurtle(self, x, y):
        self.erase_turtle()
        px, py = self.wrap_point(w16(self.homeX + x), w16(self.homeY + y))
        self.set_turtle_at(px, py)
        self.show_and_pause()

    def TurtleSkip(self, d):
        self.erase_turtle()
        self.advance_turtle(d)
        self.show_and_pause()

    def _forward(self, d):
        self.erase_turtle()
        self.modeFlags |= TURTLE_STEP
        sx, sy = self.int_word(self.turtleX), self.int_word(self.turtleY)
        self.advance_turtle(d)
        ex, ey = self.int_word(self.turtleX), self.int_word(self.turtleY)
        rx, ry = self.draw_line(sx, sy, ex, ey)
        self.set_int_words(rx, ry)
        self.show_and_pause()

    def TurtleForward(self, d):
        self._forward(d)

    def TurtleBackward(self, d):
        self._forward(-d)

    def TurnLeftBy(self, a):
        self.erase_turtle()
        self.turn_by(a)
        self.show_and_pause()

    def TurnRightBy(self, a):
        self.erase_turtle()
        self.turn_by(-a)
        self.show_and_pause()

    def SetCompassHeading(self, a):
        self.erase_turtle()
        self.apply_heading(90 - a)
        self.show_and_pause()

    def TurtleXPos(self):
        return w16(self.int_word(self.turtleX) - self.homeX)

    def TurtleYPos(self):
        return w16(self.int_word(self.turtleY) - self.homeY)

    def CompassHeading(self):
        return 90 - self.heading if self.heading <= 90 else 450 - self.heading

    def LowerPen(self):
        self.modeFlags &= ~PEN_LIFTED

    def LiftPen(self):
        self.modeFlags |= PEN_LIFTED

    def SetStepDelay(self, ms):
        self.stepDelay = u16(ms)

    def EnableWrap(self):
        self.erase_turtle()
        self.modeFlags |= WRAP_ENABLED
        x, y = self.wrap_point(self.int_word(self.turtleX), self.int_word(self.turtleY))
        self.set_int_words(x, y)
        self.draw_turtle()

    def DisableWrap(self):
        self.erase_turtle()
        self.modeFlags &= ~WRAP_ENABLED
        self.draw_turtle()

    # ---------------------------------------------------------------- sprite ops
    def TurtleShown(self):
        return 1 if self.modeFlags & TURTLE_VISIBLE else 0

    def ConcealTurtle(self):
        self.erase_turtle()
        self.modeFlags &= ~TURTLE_VISIBLE

    def RevealTurtle(self):
        self.erase_turtle()
        self.modeFlags |= TURTLE_VISIBLE
        self.show_and_pause()

    # ---------------------------------------------------------------- console
    # 25 rows of cells: 40 columns in modes 4 and 5, 80 in mode 6 and text mode 3. In the
    # graphics modes the BIOS draws each character into its 8 by 8 cell; in text mode 3, with
    # direct video on, the character and the text colour go into the cell's two bytes.
    def text_columns(self):
        return 40 if self.video_mode in (0, 1, 4, 5) else 80

    def graphics_mode(self):
        return 4 <= self.video_mode <= 6

    def text_scroll(self):
        if self.graphics_mode():
            for bank in (0, 8192):
                for off in range(bank, bank + 8000):
                    self.screen[off] = self.screen[off + 320] if off + 320 < bank + 8000 else 0
            return
        row_bytes = self.text_columns() * 2
        total = row_bytes * 25
        self.screen[0:total - row_bytes] = self.screen[row_bytes:total]
        attribute = self.screen[total - row_bytes + 1]
        for off in range(total - row_bytes, total, 2):
            self.screen[off] = 0x20
            self.screen[off + 1] = attribute

    def line_feed(self):
        if self.cursor_row < 24:
            self.cursor_row += 1
        else:
            self.text_scroll()

    def glyph_cell(self, column, row, c, colour):
        glyph = GLYPHS[c]
        xor = colour & 0x80
        for line in range(8):
            y = row * 8 + line
            start = 8192 * (y % 2) + 80 * (y // 2)
            bits = glyph[line]
            if self.video_mode == 6:
                cells = [(start + column, bits if colour & 1 else 0)]
            else:
                pair = 0
                for b in range(7, -1, -1):
                    pair = (pair << 2) | ((colour & 3) if (bits >> b) & 1 else 0)
                cells = [(start + 2 * column, pair >> 8), (start + 2 * column + 1, pair & 0xFF)]
            for off, value in cells:
                self.screen[off] = (self.screen[off] ^ value) if xor else value

    def console_char(self, c):
        columns = self.text_columns()
        self.cursor_column = min(self.cursor_column, columns - 1)
        self.cursor_row = min(self.cursor_row, 24)
        if c == 7:
            return
        if c == 8:
            self.cursor_column = max(0, self.cursor_column - 1)
            return
        if c == 13:
            self.cursor_column = 0
            return
        if c == 10:
            self.line_feed()
            return
        if self.direct_video:
            off = (self.cursor_row * columns + self.cursor_column) * 2
            self.screen[off] = c
            self.screen[off + 1] = self.text_colour
        elif self.graphics_mode():
            self.glyph_cell(self.cursor_column, self.cursor_row, c, self.text_colour)
        else:
            self.screen[(self.cursor_row * columns + self.cursor_column) * 2] = c
        if self.cursor_column + 1 < columns:
            self.cursor_column += 1
        else:
            self.cursor_column = 0
            self.line_feed()

    def WriteText(self, text):
        for c in text:
            self.console_char(c)

    def MoveCursor(self, column, row):
        self.cursor_column = max(0, min(column, self.text_columns() - 1))
        self.cursor_row = max(0, min(row, 24))

    def CursorColumn(self):
        return self.cursor_column

    def CursorRow(self):
        return self.cursor_row

    def SetTextColour(self, c):
        self.text_colour = c & 0xFF

    def ClearText(self):
        if self.graphics_mode():
            for bank in (0, 8192):
                self.screen[bank:bank + 8000] = bytes(8000)
        else:
            for off in range(0, self.text_columns() * 50, 2):
                self.screen[off] = 0x20
                self.screen[off + 1] = self.text_colour
        self.cursor_column = self.cursor_row = 0

    def KeyWaiting(self):
        if not self.space_waiting:
            self.space_waiting = self.checked_in_vain
            self.checked_in_vain = not self.checked_in_vain
        return 1 if self.space_waiting else 0

    # ---------------------------------------------------------------- reporting
    def state_line(self):
        f = [
            ('turtleX', '%d:%d' % (self.int_word(self.turtleX), self.frac_word(self.turtleX))),
            ('turtleY', '%d:%d' % (self.int_word(self.turtleY), self.frac_word(self.turtleY))),
        ]
        for name in ('viewLeft', 'viewBottom', 'viewRight', 'viewTop', 'screenMaxX', 'columnShift',
                     'pixelInByteMask', 'bitsPerPixel', 'colorMask', 'pixelClearMask', 'inkColor',
                     'modeFlags', 'heading', 'headingSigns', 'headingSine', 'headingCosine',
                     'homeX', 'homeY', 'stepDelay', 'colorSelect', 'shapeFlags', 'savedCount'):
            f.append((name, str(getattr(self, name))))
        return 'State ' + ' '.join('%s=%s' % kv for kv in f)

    def adapter_line(self):
        return 'Adapter mode=%d palette=%d color=%d' % (self.video_mode, self.last_palette,
                                                        self.last_color)


# name -> list of argument kinds: 'i' integer, 'p' pattern, 'b' block, 'nb' new/existing block
OPERATIONS = {
    'EnterMode4': '', 'EnterMode5': '', 'EnterMode6': '',
    'SetBackdrop': 'i', 'SelectPalette': 'i',
    'CenterViewport': 'iiii', 'SetViewport': 'iiii',
    'SetInk': 'i', 'SetColorMap': 'iiii', 'PutDot': 'iii', 'ReadDot': 'ii',
    'DrawSegment': 'iiiii',
    'FillViewport': 'i', 'ClearViewport': '', 'SetPattern': 'p', 'PatternBox': 'iiiii',
    'FloodFill': 'iiii',
    'DrawCircle': 'iiii', 'DrawArc': 'iiiii',
    'GrabPicture': 'Biiii', 'StampPicture': 'bii',
    'TurtleHome': '', 'PlaceTurtle': 'ii', 'TurtleSkip': 'i', 'TurtleForward': 'i',
    'TurtleBackward': 'i', 'TurnLeftBy': 'i', 'TurnRightBy': 'i', 'SetCompassHeading': 'i',
    'TurtleXPos': '', 'TurtleYPos': '', 'CompassHeading': '', 'LowerPen': '', 'LiftPen': '',
    'SetStepDelay': 'i', 'EnableWrap': '', 'DisableWrap': '',
    'TurtleShown': '', 'ConcealTurtle': '', 'RevealTurtle': '',
}
assert len(OPERATIONS) == 40
# The console's calls, 't' a text (bytes).
CONSOLE_CALLS = {
    'WriteText': 't', 'MoveCursor': 'ii', 'CursorColumn': '', 'CursorRow': '',
    'SetTextColour': 'i', 'ClearText': '', 'KeyWaiting': '',
}
RESULT_OPS = {'ReadDot', 'TurtleXPos', 'TurtleYPos', 'CompassHeading', 'TurtleShown',
              'CursorColumn', 'CursorRow', 'KeyWaiting'}
