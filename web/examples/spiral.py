# A square spiral: the turtle goes a little further at each turn, drawn step by step.
import umo

umo.enter_mode4()
umo.select_palette(1)        # cyan, magenta, light grey
umo.reveal_turtle()
umo.set_step_delay(20)       # milliseconds a step: the drawing is seen to grow
for length in range(4, 180, 4):
    umo.set_ink(1 + length // 4 % 3)
    umo.turtle_forward(length)
    umo.turn_right_by(91)
umo.conceal_turtle()
print('the turtle ended at', umo.turtle_xpos(), umo.turtle_ypos())
