"""The golden scripts of tests/scripts, run through the Python module: every line the script
prints and the SHA-256 of the screen bytes are those that umo-script must give (NAME.expected).

Each script line becomes the call of the same name (the catalogue maps the C++ names to the
Python ones), its words read as umo-script reads them (a comment after them, a quoted text with
its escapes); Pattern, Block, ShowBlock, State and Adapter are the script's own lines, done
here as umo-script does them, with bytearrays for the named storage. Where a block is too small
for its rectangle, Python raises ValueError and the C++ call refuses: the script's expected lines
show the C++ refusal (GrabPicture writes pixelBits 0 into as much of it as the block holds), so
the runner does that after checking that ValueError came."""

import glob
import hashlib
import json
import os
import sys

import pytest

import umo

# A script's lines are read as the reference runner reads them.
sys.path.insert(0, os.path.join(os.path.dirname(__file__), '..', 'reference'))
from refscript import format_block, parse_int, split_line, text_of  # noqa: E402

SCRIPTS = sorted(glob.glob(os.path.join(os.path.dirname(__file__), '..', 'scripts', '*.script')))
CALLS = {c['name']: c for c in json.load(open(os.path.join(os.path.dirname(umo.__file__),
                                                            'calls.json')))}
STATE_FIELDS = ('viewLeft viewBottom viewRight viewTop screenMaxX columnShift pixelInByteMask '
                'bitsPerPixel colorMask pixelClearMask inkColor modeFlags heading headingSigns '
                'headingSine headingCosine homeX homeY stepDelay colorSelect shapeFlags '
                'savedCount').split()


def snake(name):
    return ''.join('_' + c.lower() if c.isupper() else c for c in name)


def state_line(unit):
    s = unit.state
    fields = [f'turtleX={s.turtle_x}:{s.turtle_x_fraction}',
              f'turtleY={s.turtle_y}:{s.turtle_y_fraction}']
    # The unit's two caches of the geometry are no fields a program reads: they follow from
    # the bits a pixel takes, as mode entry sets them.
    caches = {'columnShift': 2 if s.bits_per_pixel == 2 else 3,
              'pixelClearMask': ~s.color_mask & 0xFF}
    fields += [f'{name}={caches[name] if name in caches else getattr(s, snake(name))}'
               for name in STATE_FIELDS]
    return 'State ' + ' '.join(fields)


def argument(token):
    """A number, or a quoted text with its escapes as the characters 0 to 255 they stand for."""
    return text_of(token).decode('latin-1') if token.startswith('"') else parse_int(token)


def run(path):
    """The lines the script prints and the screen it leaves, through a Unit."""
    unit = umo.Unit()
    patterns, blocks, printed = {}, {}, []
    for line in open(path, encoding='latin-1'):
        words = split_line(line.rstrip('\r\n'))
        if not words:
            continue
        op, args = words[0], words[1:]
        if op == 'Pattern':
            patterns.setdefault(args[0], bytearray(8))[:] = bytes(parse_int(a) for a in args[1:])
        elif op == 'Block':
            blocks[args[0]] = bytearray(parse_int(a) for a in args[1:])
        elif op == 'ShowBlock':
            printed.append(format_block(args[0], blocks[args[0]]))
        elif op == 'State':
            printed.append(state_line(unit))
        elif op == 'Adapter':
            a = unit.adapter
            printed.append(f'Adapter mode={a.video_mode} palette={a.palette} color={a.color}')
        elif op == 'SetPattern':
            unit.set_pattern(patterns[args[0]])
        elif op == 'GrabPicture':
            block = blocks.setdefault(args[0], bytearray(umo.picture_block_bytes(320, 200)))
            try:
                unit.grab_picture(block, *map(parse_int, args[1:]))
            except ValueError:
                assert len(block) < umo.picture_block_bytes(320, 200)
                block[:2] = bytes(min(2, len(block)))
        elif op == 'StampPicture':
            try:
                unit.stamp_picture(blocks[args[0]], *map(parse_int, args[1:]))
            except ValueError:
                pass  # the C++ call refuses such a block and draws nothing
        else:
            call = CALLS[op]
            result = getattr(unit, call['python'])(*map(argument, args))
            if result is not None:
                value = ord(result) if isinstance(result, str) else int(result)
                printed.append(' '.join([op] + args) + f' = {value}')
    return printed, bytes(unit.screen)


@pytest.mark.parametrize('script', SCRIPTS, ids=lambda p: os.path.basename(p)[:-len('.script')])
def test_golden_script(script):
    *lines, screen_hash = open(script[:-len('.script')] + '.expected').read().splitlines()
    printed, screen = run(script)
    assert printed == lines
    assert hashlib.sha256(screen).hexdigest() == screen_hash
