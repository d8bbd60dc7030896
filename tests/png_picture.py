"""Pictures as 0xRRGGBB values, and the 8-bit RGB PNG files that umo writes: read (every row
filter), and written plainly (no filter) with the pixel aspect of the screen's own sizes."""

import array
import struct
import sys
import zlib


class NotAPicture(Exception):
    pass


class Picture:
    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    def at(self, x, y):
        return self.pixels[y * self.width + x]


def add_bytes(a, b, size):
    """Byte-wise (a + b) mod 256 of two rows held as big integers, with no carries between bytes."""
    low = int.from_bytes(b"\x7f" * size, "big")
    high = int.from_bytes(b"\x80" * size, "big")
    return ((a & low) + (b & low)) ^ ((a ^ b) & high)


def png_chunks(data):
    """A PNG's chunks in order as (kind, body), its IDATs' bodies joined into the first."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise NotAPicture("not a PNG file")
    pos, chunks = 8, []
    while pos < len(data):
        length, kind = struct.unpack_from(">I4s", data, pos)
        body = bytes(data[pos + 8:pos + 8 + length])
        if kind == b"IDAT" and chunks and chunks[-1][0] == b"IDAT":
            chunks[-1] = (kind, chunks[-1][1] + body)
        else:
            chunks.append((kind, body))
        pos += 12 + length
    return chunks


def read_png(data):
    """An 8-bit RGB PNG as 0xRRGGBB values (the rows unfiltered; Up and None rows quickly)."""
    idat, width = bytearray(), None
    for kind, body in png_chunks(data):
        if kind == b"IHDR":
            width, height, depth, color, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if (depth, color, interlace) != (8, 2, 0):
                raise NotAPicture(f"PNG: depth {depth}, colour type {color}, interlace {interlace}")
        elif kind == b"IDAT":
            idat += body
    if width is None:
        raise NotAPicture("PNG without IHDR")
    raw = zlib.decompress(bytes(idat))
    stride = 3 * width
    previous = bytearray(stride)
    rgb = bytearray()
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 2:
            total = add_bytes(int.from_bytes(line, "big"), int.from_bytes(previous, "big"), stride)
            line = bytearray(total.to_bytes(stride, "big"))
        elif kind != 0:
            for i in range(stride):
                left = line[i - 3] if i >= 3 else 0
                up = previous[i]
                corner = previous[i - 3] if i >= 3 else 0
                if kind == 1:
                    guess = left
                elif kind == 3:
                    guess = (left + up) // 2
                else:
                    p = left + up - corner
                    pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                    guess = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + guess) & 0xFF
        rgb += line
        previous = line
    # Each pixel's three bytes after a zero byte make its 0xRRGGBB as a big-endian word.
    words = bytearray(4 * width * height)
    for channel in range(3):
        words[channel + 1::4] = rgb[channel::3]
    pixels = array.array("I")
    pixels.frombytes(words)
    if sys.byteorder == "little":
        pixels.byteswap()
    return Picture(width, height, pixels)


def _chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png_bytes(picture):
    """The picture as a PNG file; 320 by 200 and 640 by 200 carry the screen's pixel aspect."""
    header = struct.pack(">IIBBBBB", picture.width, picture.height, 8, 2, 0, 0, 0)
    raw = bytearray()
    for y in range(picture.height):
        raw.append(0)
        for v in picture.pixels[y * picture.width:(y + 1) * picture.width]:
            raw += bytes(((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF))
    chunks = _chunk(b"IHDR", header)
    if picture.height == 200 and picture.width in (320, 640):
        # Pixels per unit across and down: a pixel 5 wide and 6 (or 12) high.
        chunks += _chunk(b"pHYs", struct.pack(">IIB", 6 if picture.width == 320 else 12, 5, 0))
    chunks += _chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + _chunk(b"IEND", b"")
    return b"\x89PNG\r\n\x1a\n" + chunks
