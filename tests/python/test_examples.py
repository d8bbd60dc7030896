"""The examples of examples/python, run headless as a person runs them, each compared byte for
byte with the screen it must show at its key read; and the notebook, executed by Jupyter
without a browser, its inline picture compared with the same stored screen."""

import base64
import json
import os
import subprocess
import sys

import pytest

from png_picture import read_png

EXAMPLES = os.path.join(os.path.dirname(__file__), '..', '..', 'examples')
PYTHON_EXAMPLES = os.path.join(EXAMPLES, 'python')


def screen_at_key_read(tmp_path, *program):
    env = {k: v for k, v in os.environ.items() if k not in ('UMO_KEYS', 'UMO_SKIP_MARKER')}
    env.update(UMO_DISPLAY='headless', UMO_SNAPSHOT=str(tmp_path / 'shown'))
    subprocess.run([sys.executable, *program], env=env, check=True, timeout=120)
    return (tmp_path / 'shown.screen').read_bytes()


def stored(*path):
    with open(os.path.join(*path), 'rb') as f:
        return f.read()


@pytest.mark.parametrize('program, expected', [
    # The port of examples/star.cpp shows the C++ program's screen.
    (['star.py'], (EXAMPLES, 'expected', 'star.screen')),
    # The spiral's screen is what umo-script leaves of the same lines (expected/spiral.script).
    (['spiral.py'], (PYTHON_EXAMPLES, 'expected', 'spiral.screen')),
])
def test_an_example_shows_its_screen(tmp_path, program, expected):
    shown = screen_at_key_read(tmp_path, os.path.join(PYTHON_EXAMPLES, program[0]), *program[1:])
    assert shown == stored(*expected)


def test_the_viewer_shows_a_picture_file_as_it_is(tmp_path, source):
    picture = os.path.join(source, 'assets', 'umo.pic')
    shown = screen_at_key_read(tmp_path, os.path.join(PYTHON_EXAMPLES, 'viewer.py'), picture)
    assert shown == stored(picture)[7:7 + 16384]


# Mode 4, palette 1 on a black backdrop: the colours of pixel values 0 to 3.
SPIRAL_COLOURS = {0x000000: 0, 0x00AAAA: 1, 0xAA00AA: 2, 0xAAAAAA: 3}


def screen_of_picture(picture):
    """The screen bytes that a 4:3 picture of mode 4 shows, each 5 by 6 block one pixel."""
    assert (picture.width, picture.height) == (1600, 1200)
    screen = bytearray(16384)
    for row in range(200):
        for x in range(320):
            colour = picture.at(x * 5, row * 6)
            assert all(picture.at(x * 5 + i, row * 6 + j) == colour
                       for i in range(5) for j in range(6)), 'a pixel is not a sharp block'
            offset = (row % 2) * 8192 + (row // 2) * 80 + x // 4
            screen[offset] |= SPIRAL_COLOURS[colour] << (6 - 2 * (x % 4))
    return bytes(screen)


def test_the_notebook_runs_and_shows_the_spiral_and_its_recording(tmp_path):
    pytest.importorskip('nbconvert')
    subprocess.run([sys.executable, '-m', 'nbconvert', '--to', 'notebook', '--execute',
                    '--output-dir', str(tmp_path), os.path.join(PYTHON_EXAMPLES, 'umo.ipynb')],
                   check=True, timeout=300, cwd=tmp_path)
    executed = json.loads((tmp_path / 'umo.ipynb').read_text())
    outputs = [o for cell in executed['cells'] for o in cell.get('outputs', [])]
    assert not [o for o in outputs if o['output_type'] == 'error']
    pictures = [o['data']['image/png'] for o in outputs if 'image/png' in o.get('data', {})]
    assert len(pictures) == 1
    shown = screen_of_picture(read_png(base64.b64decode(pictures[0])))
    assert shown == stored(PYTHON_EXAMPLES, 'expected', 'spiral.screen')
    pages = [''.join(o['data']['text/html']) for o in outputs if 'text/html' in o.get('data', {})]
    assert len(pages) == 1 and pages[0].startswith('<img src="data:image/gif;base64,')
    gif = base64.b64decode(pages[0].split('base64,')[1].split('"')[0])
    assert gif.startswith(b'GIF89a') and b'NETSCAPE2.0' in gif
