"""The BIOS font's glyphs for the console model, read from the font's own drawing in
platform/machine/font.cpp (bands of eight 8 by 8 cells, '#' a lit pixel): printable ASCII, then
the replacement glyph that every other code but 0 shows; code 0 is an empty cell."""
import os
import re

_ART = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'platform',
                    'machine', 'font.cpp')


def _load():
    with open(_ART, encoding='utf-8') as f:
        rows = re.findall(r'^\s*"([.# ]+)",?\s*$', f.read(), re.M)
    cells = []
    for band in range(len(rows) // 8):
        for cell in range(len(rows[band * 8]) // 9 + 1):
            cells.append([int(rows[band * 8 + r][cell * 9:cell * 9 + 8].replace('#', '1')
                              .replace('.', '0'), 2) for r in range(8)])
    printable = cells[:0x7F - 0x20]
    replacement = cells[0x7F - 0x20]
    glyphs = []
    for code in range(256):
        if code == 0:
            glyphs.append([0] * 8)
        elif 0x20 <= code <= 0x7E:
            glyphs.append(printable[code - 0x20])
        else:
            glyphs.append(replacement)
    return glyphs


GLYPHS = _load()
assert GLYPHS[ord('C')] == [0x38, 0x44, 0x40, 0x40, 0x40, 0x44, 0x38, 0]
