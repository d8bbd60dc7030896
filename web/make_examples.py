#!/usr/bin/env python3
"""Writes examples.js for the page: every program given, by name, as the editor loads it.

    make_examples.py OUT.js PROGRAM...

The first program is the showcase. A program ending in .py is Python, any other umo-script;
two programs of one name in different languages are both offered. A file is read as it is;
the page gets them through a <script> element (not a fetch), so that it works from the files
alone.
"""
import json
import os
import sys


def main():
    out, programs = sys.argv[1], sys.argv[2:]
    examples = []
    for i, path in enumerate(programs):
        name, extension = os.path.splitext(os.path.basename(path))
        with open(path, encoding='utf-8') as f:
            text = f.read()
        examples.append({'name': name, 'language': 'python' if extension == '.py' else 'script',
                         'showcase': i == 0, 'text': text})
    body = 'window.umoExamples = ' + json.dumps(examples, indent=1) + ';\n'
    tmp = out + '.tmp'
    with open(tmp, 'w', encoding='utf-8') as f:
        f.write('// Made by make_examples.py from the programs it names; not edited by hand.\n')
        f.write(body)
    os.replace(tmp, out)


if __name__ == '__main__':
    main()
