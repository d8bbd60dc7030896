#!/usr/bin/env python3
"""Writes examples.js for the page: every script given, by name, as the editor loads it.

    make_examples.py OUT.js SCRIPT...

The first script is the showcase. A script file is read as it is; the page gets it through a
<script> element (not a fetch), so that it works from the files alone.
"""
import json
import os
import sys


def main():
    out, scripts = sys.argv[1], sys.argv[2:]
    examples = []
    for i, path in enumerate(scripts):
        name = os.path.splitext(os.path.basename(path))[0]
        with open(path, encoding='utf-8') as f:
            text = f.read()
        examples.append({'name': name, 'showcase': i == 0, 'text': text})
    body = 'window.umoExamples = ' + json.dumps(examples, indent=1) + ';\n'
    tmp = out + '.tmp'
    with open(tmp, 'w', encoding='utf-8') as f:
        f.write('// Made by make_examples.py from the scripts it names; not edited by hand.\n')
        f.write(body)
    os.replace(tmp, out)


if __name__ == '__main__':
    main()
