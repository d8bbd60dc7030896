# The bouncing ball: a ball taken into a picture block once, then stamped along its way over a
# brick wall, the wall under it put back at each move (as examples/bounce.cpp does).
import umo

SIZE = 16                      # the ball's square, in pixels
RIGHT, BOTTOM = 319 - (SIZE - 1), 199 - (SIZE - 1)
BLOCK = 6 + SIZE * ((SIZE * 2 + 7) // 8)  # a picture block: its 6-byte header, then the rows


def grab(block, x, y):
    umo.grab_picture(block, x, y, x + SIZE - 1, y + SIZE - 1)


def stamp(block, x, y):
    umo.stamp_picture(block, x, y + SIZE - 1)


umo.enter_mode4()
umo.set_backdrop(0)
umo.select_palette(2)          # light green, light red, yellow
bricks = bytes([0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08])
umo.set_pattern(bricks)
umo.pattern_box(0, 0, 319, 199, 2)

x, y = 40, 30
under, ball = bytearray(BLOCK), bytearray(BLOCK)
grab(under, x, y)
solid = bytes([0xFF] * 8)
umo.set_pattern(solid)
umo.pattern_box(x, y, x + SIZE - 1, y + SIZE - 1, 0)
umo.draw_circle(x + 7, y + 7, 7, 3)
umo.flood_fill(x + 7, y + 7, 1, 3)
umo.put_dot(x + 5, y + 4, 3)
grab(ball, x, y)

dx, dy = 3, 2
for frame in range(300):
    stamp(under, x, y)
    x, y = x + dx, y + dy
    if not 0 <= x <= RIGHT:    # back from the edge, and the other way
        dx = -dx
        x += 2 * dx
    if not 0 <= y <= BOTTOM:
        dy = -dy
        y += 2 * dy
    grab(under, x, y)
    stamp(ball, x, y)
    umo.wait_milliseconds(15)
