#!/usr/bin/env python3
"""What a call of the Python module costs: a million put_dot calls and a 10,000-step turtle walk,
beside a call of a pybind11 function that does nothing (in the same run) and beside CPython's own
turtle module drawing the same walk with its animation off (under Xvfb, started here when no X
display is set). One Markdown table on standard output.

    PYTHONPATH=build/release/python /usr/bin/python3 benchmarks/python/calls.py [--repeat N]

Each figure is the best of N runs (default 5) of the whole loop, divided by its calls; the
empty loop's own time is taken off, so a figure is what the call adds to a Python loop.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time
import timeit

import umo
from umo import _umo

CALLS = 1_000_000
STEPS = 10_000


def best(statement, namespace, calls, repeat):
    timer = timeit.Timer(statement, globals=namespace)
    return min(timer.repeat(repeat=repeat, number=1)) / calls


def walk(forward, right):
    for step in range(STEPS):
        forward(5 + step % 40)
        right(89)


def start_xvfb():
    """An X server of our own for tkinter, if none is set: its process, or None."""
    if os.environ.get('DISPLAY') or shutil.which('Xvfb') is None:
        return None
    read_end, write_end = os.pipe()
    server = subprocess.Popen(['Xvfb', '-displayfd', str(write_end), '-screen', '0',
                               '1024x768x24', '-nolisten', 'tcp'], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number, deadline = b'', time.monotonic() + 20
    while not number.endswith(b'\n') and time.monotonic() < deadline:
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.endswith(b'\n'):
        server.kill()
        return None
    os.environ['DISPLAY'] = ':' + number.decode().strip()
    return server


def cpython_turtle(repeat):
    """The same walk by CPython's turtle with tracer(0): seconds a step, or the reason none."""
    server = start_xvfb()
    try:
        import turtle
        times = []
        for _ in range(repeat):
            screen = turtle.Screen()
            screen.setup(640, 400)
            screen.tracer(0)
            pen = turtle.Turtle()
            pen.hideturtle()
            pen.speed(0)
            start = time.perf_counter()
            walk(pen.forward, pen.right)
            screen.update()
            times.append((time.perf_counter() - start) / STEPS)
            screen.clearscreen()
        turtle.bye()
        return min(times), None
    except Exception as e:  # no tkinter, no display
        return None, f'{type(e).__name__}: {e}'
    finally:
        if server is not None:
            server.kill()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--repeat', type=int, default=5)
    repeat = parser.parse_args().repeat
    os.environ['UMO_DISPLAY'] = 'headless'

    u = umo.Unit()
    u.enter_mode4()
    umo.enter_mode4()

    def python_no_op(x, y, colour):
        pass

    names = {'u': u, 'umo': umo, '_umo': _umo, 'core': u._core, 'f': python_no_op, 'N': CALLS}
    loop = best('for i in range(N): pass', names, CALLS, repeat)
    rows = []
    for label, statement in [
        ('a Python function that does nothing', 'for i in range(N): f(i & 255, 5, 3)'),
        ('a pybind11 function that does nothing', 'for i in range(N): _umo.no_op(i & 255, 5, 3)'),
        ('core.PutDot (the compiled core alone)', 'for i in range(N): core.PutDot(i & 255, 5, 3)'),
        ('u.put_dot (a Unit)', 'for i in range(N): u.put_dot(i & 255, 5, 3)'),
        ('umo.put_dot (the program\'s unit, headless)',
         'for i in range(N): umo.put_dot(i & 255, 5, 3)'),
    ]:
        rows.append((label, best(statement, names, CALLS, repeat) - loop, '1,000,000 calls'))

    def umo_walk():
        u.enter_mode4()
        walk(u.turtle_forward, u.turn_right_by)

    umo_step = min(timeit.repeat(umo_walk, number=1, repeat=repeat)) / STEPS
    rows.append(('umo: forward and turn (a Unit)', umo_step, '10,000 steps'))
    turtle_step, why = cpython_turtle(repeat)

    print(f'Python {sys.version.split()[0]}, umo {umo.__version__}, best of {repeat}')
    print()
    print('| what | each | of |')
    print('|---|---:|---|')
    for label, seconds, of in rows:
        print(f'| {label} | {seconds * 1e9:,.0f} ns | {of} |')
    if turtle_step is not None:
        print(f'| CPython turtle, tracer(0): forward and turn | {turtle_step * 1e9:,.0f} ns | '
              f'10,000 steps |')
        print()
        print(f'CPython\'s turtle takes {turtle_step / umo_step:,.0f} times as long for a step.')
    else:
        print()
        print(f'CPython\'s turtle was not measured: {why}')


if __name__ == '__main__':
    main()
