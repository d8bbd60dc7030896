# A small game: steer the turtle to the yellow dots before your ink runs out.
# Click the screen, then: a and d turn, w steps forward, q quits.
import random
import umo

umo.enter_mode4()
umo.select_palette(0)          # green, red, yellow
umo.set_ink(1)
umo.reveal_turtle()

random.seed(1)
targets = set()
while len(targets) < 5:
    targets.add((random.randrange(-140, 141, 10), random.randrange(-80, 81, 10)))
for tx, ty in targets:
    umo.draw_circle(160 + tx, 100 - ty, 3, 3)

steps, caught = 60, 0
print(f'{len(targets)} dots to catch in {steps} steps: a, d turn, w steps, q quits')
while steps > 0 and targets:
    key = umo.read_key()
    if key == 'q':
        break
    if key == 'a':
        umo.turn_left_by(30)
    elif key == 'd':
        umo.turn_right_by(30)
    elif key == 'w':
        umo.turtle_forward(10)
        steps -= 1
        here = (umo.turtle_x_pos(), umo.turtle_y_pos())
        for tx, ty in list(targets):
            if abs(here[0] - tx) <= 5 and abs(here[1] - ty) <= 5:
                targets.discard((tx, ty))
                umo.draw_circle(160 + tx, 100 - ty, 3, 2)
                caught += 1
                print(f'caught one at {tx}, {ty}; {len(targets)} to go')
print('all caught!' if not targets else f'{caught} caught, {len(targets)} left')
