#!/usr/bin/env python3
"""Runs an operation script on the reference model: refscript.py [--screen FILE] [SCRIPT]

Output lines like umo-script (results, State, Adapter, ShowBlock) for the operations and the
console's text lines; --screen writes the
16,384 screen bytes after the last line.  Only a light check of the script is made.
"""
import sys

from model import Unit, OPERATIONS, CONSOLE_CALLS, RESULT_OPS, w16

NEW_BLOCK_BYTES = 16006


def parse_int(t):
    if len(t) > 2 and t[0] == '0' and t[1] in 'xX':
        v = int(t[2:], 16)
    else:
        v = int(t, 10)
    if v < -32768 or v > 65535:
        raise ValueError('out of range: ' + t)
    return v


def format_block(name, block):
    shown = len(block)
    if len(block) >= 6:
        pixel_bits = block[0] | (block[1] << 8)
        width = w16(block[2] | (block[3] << 8))
        height = w16(block[4] | (block[5] << 8))
        rows = 0
        if pixel_bits != 0 and width > 0 and height > 0:
            rows = height * ((width * pixel_bits + 7) // 8)
        shown = min(6 + rows, len(block))
    return 'Block %s:' % name + ''.join(' %02x' % b for b in block[:shown])


ESCAPES = {'"': 0x22, '\\': 0x5C, 'n': 10, 'r': 13, 't': 9, 'a': 7, 'b': 8}


def split_line(raw):
    """The tokens of a line up to its comment; a text in double quotes is one token."""
    toks, i = [], 0
    while i < len(raw):
        if raw[i] in ' \t':
            i += 1
            continue
        if raw[i] == '#':
            break
        j = i
        if raw[i] == '"':
            j += 1
            while j < len(raw) and raw[j] != '"':
                j += 2 if raw[j] == '\\' else 1
            j += 1
        while j < len(raw) and raw[j] not in ' \t':
            j += 1
        toks.append(raw[i:j])
        i = j
    return toks


def text_of(token):
    """The bytes of a quoted text."""
    assert token[0] == '"' and token[-1] == '"', token
    out, i, body = bytearray(), 0, token[1:-1]
    while i < len(body):
        if body[i] != '\\':
            out += body[i].encode('latin-1')
            i += 1
        elif body[i + 1] == 'x':
            out.append(int(body[i + 2:i + 4], 16))
            i += 4
        else:
            out.append(ESCAPES[body[i + 1]])
            i += 2
    return bytes(out)


class Session:
    def __init__(self, sleep=False):
        self.unit = Unit(sleep=sleep)
        self.patterns = {}
        self.blocks = {}
        self.out = []

    def step(self, raw):
        unit, patterns, blocks, out = self.unit, self.patterns, self.blocks, self.out
        raw = raw.rstrip('\r')
        toks = split_line(raw)
        if not toks:
            return
        op, args = toks[0], toks[1:]
        if op == 'Pattern':
            vals = [parse_int(a) for a in args[1:]]
            assert len(vals) == 8
            if args[0] in patterns:
                patterns[args[0]][:] = bytes(vals)
            else:
                patterns[args[0]] = bytearray(vals)
        elif op == 'Block':
            blocks[args[0]] = bytearray(parse_int(a) for a in args[1:])
        elif op == 'ShowBlock':
            out.append(format_block(args[0], blocks[args[0]]))
        elif op == 'State':
            out.append(unit.state_line())
        elif op == 'Adapter':
            out.append(unit.adapter_line())
        else:
            kinds = OPERATIONS[op] if op in OPERATIONS else CONSOLE_CALLS[op]
            assert len(kinds) == len(args), raw
            call = []
            for k, a in zip(kinds, args):
                if k == 't':
                    call.append(text_of(a))
                elif k == 'i':
                    call.append(w16(parse_int(a)))
                elif k == 'p':
                    call.append(patterns[a])
                elif k == 'b':
                    call.append(blocks[a])
                elif k == 'B':
                    if a not in blocks:
                        blocks[a] = bytearray(NEW_BLOCK_BYTES)
                    call.append(blocks[a])
            res = getattr(unit, op)(*call)
            if op in RESULT_OPS:
                out.append('%s%s = %d' % (op, ''.join(' ' + a for a in args), res))


def run(text, sleep=False):
    s = Session(sleep)
    for raw in text.split('\n'):
        s.step(raw)
    return s.out, bytes(s.unit.screen)


def main(argv):
    screen = None
    script = None
    i = 1
    while i < len(argv):
        if argv[i] == '--screen':
            screen = argv[i + 1]
            i += 2
        else:
            script = argv[i]
            i += 1
    text = open(script).read() if script else sys.stdin.read()
    out, scr = run(text, sleep=True)
    for line in out:
        print(line)
    if screen:
        with open(screen, 'wb') as f:
            f.write(scr)


if __name__ == '__main__':
    main(sys.argv)
