"""A turtle star that runs off the edges of its frame and comes back in from the other side.

The turtle draws a star of ever longer strokes, turning 150 degrees after each. With wrap-around
on, a stroke that reaches an edge of the viewport goes on from the opposite edge, so once the
strokes outgrow the frame the star weaves itself into a pattern. The turtle is shown and waits a
little after each stroke, so the figure grows before your eyes. Any key ends the program.

The same program as examples/star.cpp, and the same screen, byte for byte:

    python3 examples/python/star.py
"""
import umo

umo.enter_mode4()
umo.set_backdrop(0)    # black
umo.select_palette(1)  # cyan, magenta, light grey

# A dotted surround in cyan, then a black frame of 200 by 160 pixels for the star.
DOTS = bytes([0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00])
umo.set_pattern(DOTS)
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

umo.read_key()
