"""Shows a picture file, the 7-byte header and the 16,384 bytes of screen memory that the title
program reads (umo.pic), and waits for a key.

    python3 examples/python/viewer.py assets/umo.pic

The file's bytes are laid out as the adapter's memory is: even screen rows in the first bank,
odd rows in the second. A picture block is laid out row by row from the bottom, so the viewer
puts the rows in that order and stamps the whole screen as one block, in mode 4 with the title
program's backdrop and palette (mode 6 with --mode6, for two-colour pictures).
"""
import argparse
import sys

import umo

HEADER = 7
ROW_BYTES = 80
BANK = 8192


def picture_block(screen):
    """The 200 rows of a screen image as a picture block of the whole screen, bottom row first,
    for 2 bits a pixel (320 across) or 1 (640 across)."""
    rows = [screen[(row % 2) * BANK + (row // 2) * ROW_BYTES:][:ROW_BYTES]
            for row in range(200)]
    return b''.join(reversed(rows))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('picture')
    parser.add_argument('--mode6', action='store_true', help='a two-colour picture, 640 across')
    options = parser.parse_args()
    try:
        with open(options.picture, 'rb') as f:
            screen = f.read(HEADER + 2 * BANK)[HEADER:]
    except OSError as e:
        sys.exit(f'viewer.py: {e}')
    screen = screen.ljust(2 * BANK, b'\0')  # a short file: the rest stays blank

    if options.mode6:
        umo.enter_mode6()
        header = (1).to_bytes(2, 'little') + (640).to_bytes(2, 'little')
    else:
        umo.enter_mode4()
        umo.set_backdrop(1)
        umo.select_palette(1)
        header = (2).to_bytes(2, 'little') + (320).to_bytes(2, 'little')
    block = header + (200).to_bytes(2, 'little') + picture_block(screen)
    umo.stamp_picture(block, 0, 199)  # its lower-left corner on the bottom row
    umo.read_key()


if __name__ == '__main__':
    main()
