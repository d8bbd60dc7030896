# A star of 150-degree turns in a black frame on a dotted ground, as examples/star.cpp draws
# it; the turtle wraps round the frame's edges.
import umo

umo.enter_mode4()
umo.set_backdrop(0)          # black
umo.select_palette(1)        # cyan, magenta, light grey

dots = bytes([0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00])
umo.set_pattern(dots)
umo.pattern_box(0, 0, 319, 199, 1)
umo.set_viewport(60, 20, 259, 179)
umo.fill_viewport(0)

umo.enable_wrap()
umo.reveal_turtle()
umo.set_step_delay(10)
for length in range(4, 321, 4):
    umo.set_ink(2 if length % 8 == 0 else 3)
    umo.turtle_forward(length)
    umo.turn_right_by(150)
