# Catch the dots: the worm crawls on by itself; click the screen, then steer it with a (left),
# d (right), w (up) and s (down); q quits. Each dot caught makes it longer and faster; the
# wall and its own trail end the game.
import random
import umo

umo.enter_mode4()
umo.select_palette(0)                    # green, red, yellow
umo.draw_segment(0, 9, 319, 9, 1)        # the wall, below the score's row of text
umo.draw_segment(0, 199, 319, 199, 1)
umo.draw_segment(0, 9, 0, 199, 1)
umo.draw_segment(319, 9, 319, 199, 1)

random.seed(1)
steer = {'a': (-1, 0), 'd': (1, 0), 'w': (0, -1), 's': (0, 1)}


def new_dot():
    x, y = random.randrange(8, 312), random.randrange(18, 192)
    umo.pattern_box(x - 1, y - 1, x + 1, y + 1, 3)
    return x, y


def show_score(score):
    umo.move_cursor(0, 0)
    umo.write_text(f'SCORE {score:3}')


x, y, dx, dy = 160, 100, 1, 0
score, delay = 0, 25
dot = new_dot()
show_score(score)
while True:
    if umo.key_waiting():
        key = umo.read_key()
        if key == 'q':
            break
        if key in steer and steer[key] != (-dx, -dy):
            dx, dy = steer[key]
    x, y = x + dx, y + dy
    here = umo.read_dot(x, y)
    if here == 3:                        # a dot: away with it, and another one
        umo.pattern_box(dot[0] - 1, dot[1] - 1, dot[0] + 1, dot[1] + 1, 0)
        score += 1
        delay = max(2, delay - 2)
        show_score(score)
        dot = new_dot()
    elif here != 0:                      # the wall or the trail
        break
    umo.put_dot(x, y, 2)
    umo.wait_milliseconds(delay)

umo.move_cursor(15, 12)
umo.write_text('GAME OVER')
print(f'{score} dots caught')
