"""Units and what a program reads of them: units never share state, the module's calls work on
the program's unit, the screen is a read-only live buffer, the frame, the pictures for Jupyter
and the recordings; and every call of the catalogue is there on both levels."""

import gc
import inspect
import json
import os
import struct
import zlib

import pytest

import umo
from png_picture import read_png

CALLS = json.load(open(os.path.join(os.path.dirname(umo.__file__), 'calls.json')))


def test_every_call_of_the_reference_is_a_function_and_a_method_with_its_parameters():
    assert len(CALLS) >= 42
    for call in CALLS:
        for function in (getattr(umo, call['python']), getattr(umo.Unit, call['python'])):
            params = list(inspect.signature(function).parameters)
            assert [p for p in params if p != 'self'] == call['pyparams'], call['name']
            assert function.__doc__.startswith(call['doc'])
            assert f"umo::{call['name']}(" in function.__doc__
        assert call['python'] in umo.__all__
        assert hasattr(umo._umo.Core, call['name']) or call['name'] in umo._OWN_WAY


def star(u):
    u.enter_mode4()
    u.enable_wrap()
    for length in range(4, 200, 4):
        u.turtle_forward(length)
        u.turn_right_by(150)


def test_two_units_never_share_state():
    alone = umo.Unit()
    star(alone)
    a, b = umo.Unit(), umo.Unit()
    a.enter_mode4()
    b.enter_mode6()
    # Interleaved, call by call, with the other unit in another mode and its own pattern,
    # viewport, colour map and turtle.
    b.set_pattern(bytes([0x55] * 8))
    b.set_viewport(10, 10, 100, 100)
    b.set_color_map(1, 0, 1, 0)
    a.enable_wrap()
    for length in range(4, 200, 4):
        a.turtle_forward(length)
        b.turtle_forward(length + 1)
        a.turn_right_by(150)
        b.turn_left_by(7)
        b.pattern_box(0, 0, 50, 50, 1)
    assert bytes(a.screen) == bytes(alone.screen)
    assert a.state == alone.state
    assert a.adapter == alone.adapter
    assert b.state.view_left == 10 and a.state.view_left == 0
    # A fresh unit knows nothing of either, and the program's unit nothing of them all.
    assert not any(bytes(umo.Unit().screen))
    assert umo.Unit().adapter.video_mode == 3


def test_the_module_calls_work_on_the_programs_unit():
    program = umo.active_unit()
    assert program is umo.active_unit()
    umo.enter_mode4()
    umo.put_dot(3, 4, 2)
    assert umo.read_dot(3, 4) == 2
    assert program.read_dot(3, 4) == 2
    assert program.adapter.video_mode == 4
    own = umo.Unit()
    own.enter_mode4()
    assert own.read_dot(3, 4) == 0
    # Screen row 4 is the third row of bank 0; pixel 3 the lowest two bits of its first byte.
    assert bytes(program.screen)[2 * 80] == 0b00_00_00_10


def test_the_screen_is_a_read_only_buffer_that_follows_the_unit():
    u = umo.Unit()
    u.enter_mode6()
    screen = u.screen
    view = memoryview(screen)
    assert (len(screen), view.nbytes, view.format, view.readonly) == (16384, 16384, 'B', True)
    with pytest.raises(TypeError):
        view[0] = 1
    u.draw_segment(0, 1, 7, 1, 1)  # screen row 1: bank 1
    assert view[8192] == 0xFF and bytes(screen)[8192] == 0xFF and screen[8192] == 0xFF
    assert bytes(screen[8192:8194]) == b'\xff\x00' and list(screen)[8192] == 0xFF
    # A view outlives the unit it came from.
    del u, screen
    gc.collect()
    assert view[8192] == 0xFF
    numpy = pytest.importorskip('numpy')
    u = umo.Unit()
    u.enter_mode4()
    u.put_dot(0, 0, 3)
    assert numpy.frombuffer(u.screen, dtype=numpy.uint8)[0] == 0b11_00_00_00
    assert numpy.asarray(u.screen).shape == (16384,)


def rgb(frame, x, y):
    return bytes(frame[y, x, c] for c in range(3))


def test_the_frame_is_the_picture_the_monitor_shows():
    u = umo.Unit()
    u.enter_mode4()
    u.select_palette(1)
    u.set_backdrop(1)
    u.put_dot(319, 199, 3)
    frame = u.frame()
    assert (frame.shape, frame.readonly) == ((200, 320, 3), True)
    assert rgb(frame, 0, 0) == bytes([0x00, 0x00, 0xAA])        # the backdrop, blue
    assert rgb(frame, 319, 199) == bytes([0xAA, 0xAA, 0xAA])    # value 3, light grey
    u.enter_mode6()
    assert u.frame().shape == (200, 640, 3)


def blocks_are_sharp(picture, across, down):
    for y in range(0, picture.height, down):
        for x in range(0, picture.width, across):
            first = picture.at(x, y)
            if any(picture.at(x + i, y + j) != first for i in range(across) for j in range(down)):
                return False
    return True


def test_jupyter_shows_a_unit_and_its_screen_at_4_3_with_sharp_pixels():
    u = umo.Unit()
    u.enter_mode4()
    u.draw_circle(160, 100, 50, 2)
    picture = read_png(u._repr_png_())
    assert (picture.width, picture.height) == (1600, 1200)
    assert u.screen._repr_png_() == u._repr_png_()
    # Every screen pixel a 5 by 6 block, in the colour the monitor shows for it.
    frame = u.frame()
    for x, y in [(0, 0), (210, 100), (160, 50), (319, 199)]:
        assert picture.at(x * 5 + 2, y * 6 + 3) == int.from_bytes(rgb(frame, x, y), 'big')
    small = read_png(u.png('screen'))
    assert (small.width, small.height) == (320, 200)
    u.enter_mode6()
    wide = read_png(u.png())
    assert (wide.width, wide.height) == (3200, 2400)
    with pytest.raises(ValueError, match='size'):
        u.png('huge')


def gif_frames(data):
    """How many images an animated GIF holds, and whether it loops."""
    assert data[:6] == b'GIF89a'
    return data.count(b'\x21\xf9\x04'), b'NETSCAPE2.0' in data


def test_a_recording_plays_inline_as_a_looping_gif():
    u = umo.Unit()
    u.enter_mode4()
    with u.record(size='screen') as film:
        for length in range(10, 60, 10):
            u.turtle_forward(length)
            u.turn_right_by(90)
    count, loops = gif_frames(film.gif)
    assert count >= 3 and loops
    html = film._repr_html_()
    assert html.startswith('<img src="data:image/gif;base64,')
    assert film.stop() is film.gif  # ends once
    with pytest.raises(ValueError, match='size'):
        u.record(size='huge')
    with pytest.raises(ValueError, match='hold'):
        u.record(hold=-1)
    with u.record():
        with pytest.raises(ValueError, match='running already'):
            u.record()
    # After a recording the unit draws on, unrecorded.
    u.put_dot(0, 0, 3)
    assert u.read_dot(0, 0) == 3


def test_picture_block_bytes_is_the_size_a_grab_writes():
    u = umo.Unit()
    for mode, bits in ((u.enter_mode4, 2), (u.enter_mode6, 1)):
        mode()
        for width, height in [(1, 1), (3, 2), (4, 7), (9, 1), (17, 5), (320, 200)]:
            block = bytearray(b'\xee' * 16100)
            u.grab_picture(block, 0, 0, width - 1, height - 1)
            size = umo.picture_block_bytes(width, height, bits)
            assert struct.unpack_from('<Hhh', block) == (bits, width, height)
            assert block[size - 1] != 0xEE or size == 6
            assert set(block[size:]) == {0xEE}
    assert umo.picture_block_bytes(0, 5) == 6 == umo.picture_block_bytes(5, -1)
    assert umo.picture_block_bytes(640, 200, 1) == 16006 == umo.picture_block_bytes(320, 200)
