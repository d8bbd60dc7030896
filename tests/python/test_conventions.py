"""Python's conventions on the calls: integers wrap to 16 bits as the C++ calls do, anything else
is a TypeError naming the argument, a block or pattern of the wrong size a ValueError, a break a
KeyboardInterrupt, Ctrl+C ends a wait, and waits let other threads run."""

import os
import signal
import threading
import time

import pytest

import umo


def drawn(*calls):
    """The screen after mode 4 and the calls, each (name, args)."""
    u = umo.Unit()
    u.enter_mode4()
    for name, args in calls:
        getattr(u, name)(*args)
    return bytes(u.screen)


class Index:
    """An integer-like object with __index__ alone (no arithmetic)."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


@pytest.mark.parametrize('x, y, colour', [
    (5 + 65536, 7, 2),            # above 16 bits
    (5 - 65536 * 3, 7, 2),        # far below
    (5 + 2 ** 80, 7, 2 + 2 ** 90),  # beyond 64 bits
    (Index(5), Index(7), Index(2)),
    (5, 7, 258),                  # a colour counts only its low 8 bits: the unit's own rule
])
def test_integers_wrap_as_the_cxx_calls_do(x, y, colour):
    assert drawn(('put_dot', (x, y, colour))) == drawn(('put_dot', (5, 7, 2)))


def test_minus_one_and_65535_are_the_same_argument():
    u = umo.Unit()
    u.enter_mode4()
    u.set_step_delay(-1)
    assert u.state.step_delay == 65535
    u.set_compass_heading(65535)
    assert u.compass_heading() == 359


def test_bools_and_numpy_integers_are_integers():
    numpy = pytest.importorskip('numpy')
    assert drawn(('put_dot', (numpy.int16(5), numpy.uint64(7), True))) == \
        drawn(('put_dot', (5, 7, 1)))


@pytest.mark.parametrize('value', [1.0, '3', None, b'\x01', [1]])
def test_a_value_that_is_no_integer_is_a_type_error_naming_the_argument(value):
    u = umo.Unit()
    with pytest.raises(TypeError, match=r"put_dot\(\) argument 'y' must be an integer"):
        u.put_dot(1, value, 2)
    with pytest.raises(TypeError, match=r"put_dot\(\) argument 'y' must be an integer"):
        umo.put_dot(1, value, 2)
    with pytest.raises(TypeError, match=r"grab_picture\(\) argument 'x2' must be an integer"):
        u.grab_picture(bytearray(100), 0, 0, value, 1)
    with pytest.raises(TypeError):
        u.put_dot(1, 2)  # too few


def test_results_have_python_types():
    u = umo.Unit(keys='a enter')
    u.enter_mode4()
    assert u.read_dot(1, 1) == 0 and type(u.read_dot(1, 1)) is int
    assert u.read_dot(-1, 0) == -1
    assert u.turtle_shown() is False
    assert (u.read_key(), u.read_key(), u.read_key()) == ('a', '\r', ' ')


def test_picture_blocks_are_buffers_with_their_size_checked():
    u = umo.Unit()
    u.enter_mode4()
    u.fill_viewport(2)
    needed = umo.picture_block_bytes(10, 4)
    assert needed == 6 + 4 * 3
    # Exactly large enough: the block is written, and only as far as it goes.
    block = bytearray(needed + 3)
    u.grab_picture(block, 0, 0, 9, 3)
    assert block[:6] == bytes([2, 0, 10, 0, 4, 0]) and block[-3:] == bytes(3)
    # One byte short: ValueError, and the block is left as it was.
    short = bytearray(b'\x77' * (needed - 1))
    with pytest.raises(ValueError, match='needs 18'):
        u.grab_picture(short, 0, 0, 9, 3)
    assert short == bytearray(b'\x77' * (needed - 1))
    # Any buffer stamps; one shorter than its header says is a ValueError.
    u.clear_viewport()
    u.stamp_picture(bytes(block), 20, 20)
    assert u.read_dot(20, 20) == 2 and u.read_dot(29, 17) == 2 and u.read_dot(30, 17) == 0
    with pytest.raises(ValueError, match='needs 18'):
        u.stamp_picture(memoryview(block)[:needed - 1], 0, 0)
    with pytest.raises(ValueError, match='6-byte header'):
        u.stamp_picture(b'\x02\x00', 0, 0)
    # A grab needs a writable buffer; a stamp any buffer.
    with pytest.raises(TypeError, match='writable'):
        u.grab_picture(bytes(needed), 0, 0, 9, 3)
    with pytest.raises(TypeError, match='bytes-like'):
        u.stamp_picture([2, 0, 1, 0, 1, 0, 0], 0, 0)
    # A block the unit refuses (width 0) is no error: nothing is drawn, as in C++.
    u.stamp_picture(bytes([2, 0, 0, 0, 5, 0]), 0, 0)


def test_a_pattern_is_8_bytes_kept_by_reference():
    u = umo.Unit()
    u.enter_mode4()
    pattern = bytearray([0xFF] * 8)
    u.set_pattern(pattern)
    pattern[:] = bytes([0x80] * 8)  # a change shows in the next pattern_box, as in C++
    u.pattern_box(0, 0, 15, 7, 3)
    assert [u.read_dot(x, 0) for x in range(10)] == [3, 0, 0, 0, 0, 0, 0, 0, 3, 0]
    assert u.state.pattern == bytes([0x80] * 8)
    with pytest.raises(ValueError, match='8 bytes, not 7'):
        u.set_pattern(bytes(7))
    with pytest.raises(TypeError):
        u.set_pattern(None)
    pattern.append(0)
    with pytest.raises(ValueError, match='no longer 8 bytes'):
        u.pattern_box(0, 0, 15, 7, 3)
    u.enter_mode4()  # mode entry selects the solid pattern; the program's is let go
    u.pattern_box(0, 0, 15, 7, 3)
    assert u.state.pattern == umo.SOLID_PATTERN


def test_a_break_during_a_key_read_raises_keyboard_interrupt():
    u = umo.Unit(keys='a ctrl-break b')
    u.enter_mode4()
    assert u.read_key() == 'a'
    with pytest.raises(KeyboardInterrupt):
        u.read_key()
    # The break emptied the keyboard buffer and was echoed on the screen; the unit goes on.
    assert any(bytes(u.screen))
    assert u.read_key() == ' '
    u.put_dot(0, 0, 3)
    assert u.read_dot(0, 0) == 3


def test_unknown_key_names_are_a_value_error():
    with pytest.raises(ValueError, match="unknown key name 'shift'"):
        umo.Unit(keys='a shift')


def interrupt_after(seconds):
    timer = threading.Timer(seconds, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    return timer


@pytest.mark.parametrize('how', ['wait', 'step delay'])
def test_ctrl_c_ends_a_wait_with_keyboard_interrupt(how):
    u = umo.Unit()
    u.enter_mode4()
    start = time.monotonic()
    timer = interrupt_after(0.2)
    try:
        with pytest.raises(KeyboardInterrupt):
            if how == 'wait':
                u.wait_milliseconds(30000)
            else:
                u.set_step_delay(30000)
                u.reveal_turtle()
    finally:
        timer.cancel()
    assert time.monotonic() - start < 10
    # What was drawn before the interrupt stays: the sprite is shown.
    assert how == 'wait' or u.turtle_shown()


def test_waits_let_other_threads_run_and_a_unit_takes_one_call_at_a_time():
    u, other = umo.Unit(), umo.Unit()
    u.enter_mode4()
    other.enter_mode4()
    seen = {}

    def meanwhile():
        # Until the main thread is inside its wait, a read goes through; then it is refused.
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and 'refused' not in seen:
            try:
                u.read_dot(0, 0)
                time.sleep(0.005)
            except RuntimeError as e:
                seen['refused'] = str(e)
        other.put_dot(0, 0, 3)  # another unit is free meanwhile
        seen['other'] = other.read_dot(0, 0)

    thread = threading.Thread(target=meanwhile)
    thread.start()
    u.wait_milliseconds(3000)
    thread.join()
    assert 'in use by another thread' in seen['refused']
    assert seen['other'] == 3
    assert u.read_dot(0, 0) == 0
