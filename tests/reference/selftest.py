"""Checks the reference model against the worked examples of the operations."""
from model import Unit

def logged(u):
    log = []
    orig = u.write_pixel
    def wp(x, y):
        log.append((x - u.viewLeft, u.viewTop - y))
        orig(x, y)
    u.write_pixel = wp
    return log

u = Unit(); u.EnterMode4()
for (x, y), exp in {(0,199):(0,6),(1,199):(0,4),(3,199):(0,0),(4,199):(1,6),(0,198):(8192,6),(160,100):(12152,6),(0,0):(16112,6),(319,0):(16191,0),(0,200):(8112,6),(0,-1):(8000,6),(-1,199):(65535,0)}.items():
    assert u.locate(x, y) == exp, (x, y, u.locate(x, y))
u6 = Unit(); u6.EnterMode6()
for (x, y), exp in {(0,199):(0,7),(7,199):(0,0),(8,199):(1,7),(160,100):(12132,7),(639,0):(16191,0)}.items():
    assert u6.locate(x, y) == exp

log = logged(u); u.DrawCircle(10, 10, 3, 3)
assert log == [(10,13),(10,7),(7,10),(13,10),(9,13),(11,13),(9,7),(11,7),(7,11),(13,11),(7,9),(13,9),(8,12),(12,12),(8,8),(12,8)], log
for r, n in [(0,4),(1,4),(2,8),(3,16),(4,20),(5,28),(10,56)]:
    u = Unit(); u.EnterMode4(); log = logged(u); u.DrawCircle(100,100,r,3); assert len(log) == n, (r, len(log))

def arc(*a, heading=None):
    u = Unit(); u.EnterMode4()
    if heading is not None: u.apply_heading(heading)
    log = logged(u); u.DrawArc(*a); return log, u
log, _ = arc(100,100,90,10,3)
assert log == [(110,90),(109,90),(108,90),(107,90),(106,91),(105,91),(104,92),(103,93),(100,100),(100,99),(100,98),(100,97),(101,96),(101,95),(102,94),(110,90)], log
exp = [(100,100),(100,99),(100,98),(100,97),(99,96),(99,95),(98,94),(97,93),(90,90),(91,90),(92,90),(93,90),(94,91),(95,91),(96,92),(90,90)]
assert arc(100,100,-90,10,3)[0] == exp
assert arc(100,100,90,-10,3)[0] == exp
assert arc(100,100,45,20,3)[0] == [(100,100),(100,99),(100,98),(100,97),(100,96),(100,95),(101,94),(101,93),(101,92),(102,91),(102,90),(103,89),(104,88),(105,87),(105,86),(106,86)]
assert arc(100,100,90,3,3)[0] == [(103,97),(102,97),(101,97),(100,100),(100,99),(100,98),(103,97)]
log, _ = arc(100,100,360,10,3)
assert len(log) == 61 and len(set(log)) == 56, (len(log), len(set(log)))
assert log.count((100,100)) == 3 and (100,103) in log
assert arc(100,100,30,10,3, heading=0)[0] == [(100,100),(101,100),(102,100),(103,100),(104,101),(105,101),(105,101)]
assert arc(100,100,370,10,3)[0] == arc(100,100,10,10,3)[0]
assert arc(100,100,720,10,3)[0] == arc(100,100,360,10,3)[0]

# Pictures
u = Unit(); u.EnterMode4()
u.screen[0:3] = bytes([0x1B, 0xE4, 0x55]); u.screen[8192:8195] = bytes([0xFF, 0x00, 0xAA])
blk = bytearray(16006); u.GrabPicture(blk, 2, 0, 6, 1)
assert blk[:10] == bytes([2,0,5,0,2,0,0xF0,0x0A,0xBE,0x45]), blk[:10].hex()
blk2 = bytearray(16006); u.GrabPicture(blk2, 6, 1, 2, 0); assert blk2 == blk
def stamp(x, y, cmap=None):
    u = Unit(); u.EnterMode4(); u.screen[:] = bytes([0x55]) * 16384
    if cmap: u.SetColorMap(*cmap)
    u.StampPicture(blk, x, y)
    def row(r): o = (r % 2) * 8192 + 80 * (r // 2); return u.screen[o:o+2].hex()
    return row(11), row(10), row(0)
assert stamp(0, 11)[:2] == ('f015', 'be55')
assert stamp(0, 0)[2] == 'f015'
assert stamp(1, 11)[:2] == ('7c05', '6f95')
assert stamp(0, 11, (1,2,3,0))[:2] == ('0555', 'c395')
u = Unit(); u.EnterMode6(); u.screen[0:3] = bytes([0x81, 0xC3, 0x00])
b6 = bytearray(16006); u.GrabPicture(b6, 3, 0, 12, 0); assert b6[:8] == bytes([1,0,10,0,1,0,0x0E,0x18]), b6[:8].hex()

# ColorMap
u = Unit(); u.EnterMode4(); u.SetColorMap(1,2,3,0)
assert [u.colorMap[i] for i in (0, 0x1B, 0xE4, 0xFF)] == [0x55, 0x6C, 0x39, 0x00]
u6.SetColorMap(1,0,0,0); assert u6.colorMap[0] == 0xFF and u6.colorMap[0x0F] == 0xF0

# Lines
u = Unit(); u.EnterMode4(); log = []
orig = u.put_pixel_rule
u.put_pixel_rule = lambda o, s, c: (log.append((o, s)), orig(o, s, c))
u.DrawSegment(0,0,4,2,3); a = list(log); log.clear()
exp = [u.locate(x, 199 - y) for x, y in [(0,0),(1,0),(2,1),(3,1),(4,2)]]
assert a == exp
u.DrawSegment(4,2,0,0,3)
assert log == [u.locate(x, 199 - y) for x, y in [(4,2),(3,2),(2,1),(1,1),(0,0)]]

# Turtle
def tstate(*ops):
    u = Unit(); u.EnterMode4()
    for name, *args in ops: getattr(u, name)(*args)
    return (u.turtleX >> 16, u.turtleX & 0xFFFF, u.turtleY >> 16, u.turtleY & 0xFFFF)
assert tstate(('TurtleForward', 10)) == (159, 0x8000, 110, 0x8000)
assert tstate(('TurnRightBy', 45), ('TurtleForward', 10)) == (166, 0x9232, 107, 0x9232)
assert tstate(('SetCompassHeading', 60), ('TurtleForward', 10)) == (168, 0x2908, 105, 0x8000)
assert tstate(('SetCompassHeading', 315), ('TurtleForward', 1)) == (158, 0xCAFB, 101, 0x3505)
assert tstate(('SetCompassHeading', 90), ('TurtleBackward', 10)) == (149, 0x8000, 100, 0x8000)
assert tstate(('TurnRightBy', 45), *[('TurtleForward', 1)] * 10) == (166, 0x9232, 107, 0x9232)
assert tstate(('EnableWrap',), ('TurtleForward', 150))[2] == 50

# Sprite
u = Unit(); u.EnterMode4(); before = bytes(u.screen); u.RevealTurtle()
assert u.savedCount == 41
changed = [i for i in range(16384) if u.screen[i] != before[i]]
npix = sum(bin(u.screen[i]).count('1') for i in changed) // 2
assert npix == 41, npix
u.ConcealTurtle(); assert bytes(u.screen) == before
u = Unit(); u.EnterMode4(); u.PlaceTurtle(-159, 0); u.RevealTurtle()
npix = sum(bin(b).count('1') for b in u.screen) // 2; assert npix == 24, npix
u.EnableWrap(); npix = sum(bin(b).count('1') for b in u.screen) // 2; assert npix == 41, npix
print('selftest ok')
