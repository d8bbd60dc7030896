"""The console calls through the module: text at the cursor, the cursor, the key check and the
keys without a character, and the screen saved, read and shown, with Python's types and
errors."""

import os
import struct

import pytest

import umo
from png_picture import read_png


def test_text_goes_to_the_cursor_and_combines_by_exclusive_or():
    u = umo.Unit()
    u.enter_mode4()
    u.write_text('SCORE 10')
    assert (u.cursor_column(), u.cursor_row()) == (8, 0)
    drawn = bytes(u.screen)
    assert any(drawn)
    # The same text as bytes draws the same; with bit 7 set the second writing takes it away.
    other = umo.Unit()
    other.enter_mode4()
    other.write_text(b'SCORE 10')
    assert bytes(other.screen) == drawn
    other.set_text_colour(0x83)
    other.move_cursor(0, 0)
    other.write_text(b'SCORE 10')
    other.move_cursor(0, 0)
    other.write_text(bytearray(b'SCORE 10'))
    assert bytes(other.screen) == drawn


def test_the_cursor_is_clamped_and_text_scrolls_the_screen_up():
    u = umo.Unit()
    u.enter_mode4()
    u.move_cursor(100, -5)
    assert (u.cursor_column(), u.cursor_row()) == (39, 0)
    u.move_cursor(0, 0)
    u.put_dot(5, 100, 3)
    u.write_text('\r\n' * 25)  # the 25th line feed is on the last row: one row of cells up
    assert u.read_dot(5, 92) == 3 and u.read_dot(5, 100) == 0


def test_text_mode_takes_characters_and_attributes():
    u = umo.Unit()  # text mode 3 until a mode is entered
    u.set_text_colour(0x1E)
    u.write_text('Hi')
    assert bytes(u.screen_memory())[:4] == b'H\x1ei\x1e'
    assert u.screen_memory() is u.screen


def test_text_that_the_font_cannot_show_is_a_value_error():
    u = umo.Unit()
    u.enter_mode4()
    u.write_text('\xe9')  # characters 0 to 255 are the font's bytes
    with pytest.raises(ValueError, match='only characters 0 to 255'):
        u.write_text('\u20ac')
    with pytest.raises(TypeError):
        u.write_text(10)


def test_keys_wait_and_keys_without_a_character_come_as_0_then_their_scan_code():
    u = umo.Unit(keys='a up f12')
    assert u.key_waiting() is True
    assert u.read_key() == 'a'
    assert (u.read_key(), u.key_waiting(), u.read_key()) == ('\0', True, chr(72))
    assert (u.read_key(), ord(u.read_key())) == ('\0', 134)
    assert u.key_waiting() is False
    assert u.read_key() == ' '  # no keys left: a space, as on every machine without a display


def test_the_screen_saved_as_png_and_as_a_picture_file(tmp_path):
    u = umo.Unit()
    u.enter_mode4()
    u.select_palette(1)
    u.draw_circle(160, 100, 50, 3)
    u.save_screen(tmp_path / 'own.png')  # a pathlib path; the size is the screen's own
    own = read_png((tmp_path / 'own.png').read_bytes())
    assert (own.width, own.height) == (320, 200)
    assert own.at(210, 100) == 0xAAAAAA and own.at(0, 0) == 0
    u.save_screen(str(tmp_path / 'big.png'), size='4:3')
    big = read_png((tmp_path / 'big.png').read_bytes())
    assert (big.width, big.height) == (1600, 1200) and big.at(210 * 5, 100 * 6) == 0xAAAAAA
    u.save_picture(os.fsencode(tmp_path / 'umo.pic'))
    picture = (tmp_path / 'umo.pic').read_bytes()
    assert len(picture) == 7 + 16384 and picture[7:] == bytes(u.screen)


def test_a_file_that_cannot_be_written_is_an_os_error_naming_it(tmp_path):
    u = umo.Unit()
    u.enter_mode4()
    kept = tmp_path / 'kept.png'
    kept.write_bytes(b'old')
    for path in [tmp_path, tmp_path / 'no such folder' / 'x.png']:
        with pytest.raises(umo.FileError) as raised:
            u.save_screen(path)
        assert isinstance(raised.value, OSError)
        assert raised.value.filename == str(path)
        assert str(path) in str(raised.value)
    with pytest.raises(OSError, match='cannot write'):
        u.save_picture(tmp_path)
    # A name that says another format: a picture file over a PNG, a PNG named as a GIF.
    with pytest.raises(umo.FileError, match="named as a PNG picture, but what is written is a "
                       "picture file: name it .pic") as raised:
        u.save_picture(kept)
    assert raised.value.filename == str(kept)
    with pytest.raises(umo.FileError, match='named as a GIF'):
        u.save_screen(tmp_path / 'shot.gif')
    assert not (tmp_path / 'shot.gif').exists()
    with pytest.raises(ValueError, match='size'):
        u.save_screen(kept, size='huge')
    with pytest.raises(TypeError, match="'size' must be a str"):
        u.save_screen(kept, size=43)
    with pytest.raises(TypeError, match="'path' must be a path"):
        u.save_screen(None)
    with pytest.raises(ValueError, match='null byte'):
        u.save_picture(str(kept) + '\0.pic')  # would write kept.png
    assert kept.read_bytes() == b'old'


def test_the_shown_frame_is_the_monitors_picture_as_0xRRGGBB():
    u = umo.Unit()
    u.enter_mode4()
    u.set_backdrop(1)
    u.put_dot(3, 2, 2)
    frame = u.shown_frame()
    assert (frame.shape, frame.format, frame.readonly) == ((200, 320), 'I', True)
    assert frame[0, 0] == 0x0000AA and frame[2, 3] == 0xAA0000
    rgb = u.frame()
    assert all(frame[y, x] == struct.unpack('>I', bytes([0] + [rgb[y, x, c] for c in range(3)]))[0]
               for y, x in [(0, 0), (2, 3), (199, 319)])
    u.enter_mode6()
    assert u.shown_frame().shape == (200, 640)
