"""The classic turtle spiral: a square that never closes.

Each stroke is a little longer than the last and the turtle turns a little more than a right
angle, so the corners creep round and the square winds itself into a spiral, in three colours
by turns. Strokes that leave the screen are cut off at its edge. Any key ends the program.

    python3 examples/python/spiral.py
"""
import umo


def spiral(unit, steps=96, turn=91):
    """Draws the spiral with `unit`: the module itself (the program's unit) or a umo.Unit()."""
    for step in range(steps):
        unit.set_ink(1 + step % 3)
        unit.turtle_forward(2 * step + 2)
        unit.turn_right_by(turn)


if __name__ == '__main__':
    umo.enter_mode4()
    umo.select_palette(1)
    umo.reveal_turtle()
    umo.set_step_delay(5)
    spiral(umo)
    umo.read_key()
