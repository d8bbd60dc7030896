#!/usr/bin/env python3
"""The operations and console calls as docs/reference.md describes them, for the tools.

docs/reference.md is the one place where each call's names and help are written: every table
whose columns are "operation" (or "call"), "Python" and "what it does" lists calls, a row a call
or a few calls that share one text. This script reads those tables, so that what other parts
show (the Python module's docstrings, the page's reference panel) is made from them and never
kept by hand.

    scripts/reference.py [--json OUT] [--js OUT] [--cxx OUT] [--header HEADER]
                         [--check HEADER] [REFERENCE.md]

--json OUT      writes the calls as a JSON list, in the order of the page, each an object:
                  name     the C++ name ("PutDot")
                  python   the Python name ("put_dot")
                  params   the C++ parameter names (["x", "y", "colour"])
                  pyparams the Python parameter names
                  section  the heading the table stands under ("Ink, colour map and dots")
                  help     the text's first sentence, for one line of help
                  doc      the whole text, Markdown marks taken out
                (- writes to standard output)
--js OUT        the same list as a script for the page: self.umoReference = [...];
--cxx OUT       writes a C++ source defining umo::script::ReferenceCalls(), each call's name,
                C++ parameter names and one line of help, for umo-script's --list and :help
                (tools/umo-script/reference_calls.h)
--header HEADER adds to each call of the JSON what HEADER declares of it (include/umo/umo.hpp):
                  cxx      its overloads, each {"result": "void", "types": ["std::int16_t", ...],
                           "defaults": [null, "\"screen\""]}: the C++ result and parameter types
                           and the parameters' default values as written there (null: none)
                so that a binding (the Python module) takes each argument as its C++ type says
--check HEADER  fails unless every function HEADER declares in namespace umo has a row and every
                row names a function HEADER declares (include/umo/umo.hpp)
Without options it prints one line a call: the name, its parameters and its one line of help.
"""
import argparse
import json
import os
import re
import sys

HEADS = ('operation', 'call')
CALL = re.compile(r'`([A-Za-z_][A-Za-z0-9_]*)\(([^)]*)\)`')


class ReferenceError(Exception):
    pass


def plain(text):
    """The text of a cell without Markdown's marks: code spans, bold and links as their words."""
    text = re.sub(r'\[([^\]]*)\]\([^)]*\)', r'\1', text)
    text = text.replace('**', '')
    return text.replace('`', '')


def first_sentence(text):
    # A sentence ends at a full stop followed by a space, or at the end; one inside a
    # parenthesis ends nothing.
    depth = 0
    for i, ch in enumerate(text):
        if ch == '(':
            depth += 1
        elif ch == ')':
            depth = max(0, depth - 1)
        elif ch == '.' and depth == 0 and (i + 1 == len(text) or text[i + 1] == ' '):
            return text[:i + 1]
    return text


def params(args):
    return [a.strip() for a in args.split(',') if a.strip()]


def cells(line):
    # Rows are "| a | b | c |"; a cell's own text holds no " | ".
    inner = line.strip()
    if not (inner.startswith('|') and inner.endswith('|')):
        return None
    return [c.strip() for c in inner[1:-1].split(' | ')]


def read(path):
    calls, section, columns = [], None, None
    with open(path, encoding='utf-8') as f:
        lines = f.read().split('\n')
    for number, line in enumerate(lines, 1):
        if line.startswith('#'):
            section = line.lstrip('#').strip()
            columns = None
            continue
        row = cells(line)
        if row is None:
            columns = None
            continue
        if columns is None:
            columns = row
            continue
        if re.fullmatch(r'\|(\s*:?-+:?\s*\|)+', line.strip()):
            continue
        if len(columns) != 3 or columns[0] not in HEADS or columns[1] != 'Python':
            continue
        if len(row) != 3:
            raise ReferenceError(f'{path}:{number}: a row of {len(row)} cells in a table of 3')
        names, pynames = CALL.findall(row[0]), CALL.findall(row[1])
        if not names or len(names) != len(pynames):
            raise ReferenceError(f'{path}:{number}: the C++ and Python columns name '
                                 f'{len(names)} and {len(pynames)} calls')
        doc = plain(row[2])
        for (name, args), (pyname, pyargs) in zip(names, pynames):
            calls.append({'name': name, 'python': pyname, 'params': params(args),
                          'pyparams': params(pyargs), 'section': section,
                          'help': first_sentence(doc), 'doc': doc})
    seen = set()
    for call in calls:
        if call['name'] in seen:
            raise ReferenceError(f'{path}: {call["name"]} has two rows')
        seen.add(call['name'])
    return calls


# A declaration at the start of a line: the result type, the name, the parameters, and "= delete"
# for an overload that only refuses (a temporary pattern). A definition ends in a body, not in ";",
# so PictureBlockBytes, a size worked out at compile time, is no call.
DECLARATION = re.compile(r'^((?:const\s+)?[A-Za-z_][\w:<>]*(?:\s*[&*]+)?)\s+([A-Z][A-Za-z0-9]*)'
                         r'\(([^()]*)\)\s*(=\s*delete\s*)?;', re.M)


def parameter_type(parameter):
    """"const FillPattern& pattern" -> ("const FillPattern&", None), "std::string_view size =
    \"screen\"" -> ("std::string_view", "\"screen\""): the declaration's type, less its name,
    and its default value as written."""
    declaration, _, default = parameter.partition('=')
    declaration = declaration.strip()
    m = re.fullmatch(r'(.*?[\w>&*])\s*\b[A-Za-z_]\w*', declaration, re.S)
    if not m:
        raise ReferenceError(f'cannot read the parameter "{parameter.strip()}"')
    written = re.sub(r'\s+', ' ', m.group(1)).replace(' &', '&').replace(' *', '*')
    return written, default.strip() or None


def signatures(header):
    """What a header declares in namespace umo: each name's overloads as {"result", "types"}, in
    the order they are declared; overloads declared "= delete" are left out."""
    with open(header, encoding='utf-8') as f:
        text = f.read()
    text = re.sub(r'//[^\n]*', '', text)
    found = {}
    for m in DECLARATION.finditer(text):
        result, name, args, deleted = m.groups()
        overloads = found.setdefault(name, [])
        if deleted:
            continue
        parameters = [parameter_type(a) for a in args.split(',') if a.strip()]
        overloads.append({'result': re.sub(r'\s+', ' ', result).replace(' &', '&'),
                          'types': [t for t, _ in parameters],
                          'defaults': [d for _, d in parameters]})
    return found


def declared(header):
    """The function names a header declares in namespace umo."""
    return set(signatures(header))


def cxx_string(text):
    """A C++ string literal of the text, UTF-8, with its quotes and backslashes escaped."""
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def cxx_source(calls):
    rows = ''.join(f'      {{{cxx_string(c["name"])}, {cxx_string(" ".join(c["params"]))},\n'
                   f'       {cxx_string(c["help"])}}},\n' for c in calls)
    return ('// Made by scripts/reference.py --cxx from docs/reference.md, where the calls and their\n'
            '// help are written: edit that, not this.\n\n'
            '#include "tools/umo-script/reference_calls.h"\n\n'
            'namespace umo::script {\n\n'
            'std::span<const ReferenceCall> ReferenceCalls() {\n'
            '  static constexpr ReferenceCall calls[] = {\n'
            f'{rows}'
            '  };\n'
            '  return calls;\n'
            '}\n\n'
            '}  // namespace umo::script\n')


def write_whole(path, body):
    if path == '-':
        sys.stdout.write(body)
        return
    tmp = path + '.tmp'
    with open(tmp, 'w', encoding='utf-8') as f:
        f.write(body)
    os.replace(tmp, path)


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('reference', nargs='?', default=os.path.join(top, 'docs', 'reference.md'))
    parser.add_argument('--json', metavar='OUT')
    parser.add_argument('--js', metavar='OUT')
    parser.add_argument('--cxx', metavar='OUT')
    parser.add_argument('--header', metavar='HEADER')
    parser.add_argument('--check', metavar='HEADER')
    options = parser.parse_args()
    try:
        calls = read(options.reference)
    except (OSError, ReferenceError) as e:
        print(f'reference.py: {e}', file=sys.stderr)
        return 1
    if options.check:
        try:
            wanted = declared(options.check)
        except OSError as e:
            print(f'reference.py: {e}', file=sys.stderr)
            return 1
        listed = {c['name'] for c in calls}
        missing, unknown = sorted(wanted - listed), sorted(listed - wanted)
        for name in missing:
            print(f'reference.py: {name} is declared in {options.check} but has no row',
                  file=sys.stderr)
        for name in unknown:
            print(f'reference.py: {name} has a row but is not declared in {options.check}',
                  file=sys.stderr)
        if missing or unknown:
            return 1
    if options.header:
        try:
            declarations = signatures(options.header)
        except (OSError, ReferenceError) as e:
            print(f'reference.py: {e}', file=sys.stderr)
            return 1
        for call in calls:
            if call['name'] not in declarations:
                print(f'reference.py: {call["name"]} has a row but is not declared in '
                      f'{options.header}', file=sys.stderr)
                return 1
            call['cxx'] = declarations[call['name']]
    body = json.dumps(calls, indent=1, ensure_ascii=False) + '\n'
    for out, text in ((options.json, body),
                      (options.js, '// Made by scripts/reference.py from docs/reference.md; not '
                                   'edited by hand.\nself.umoReference = ' + body.rstrip() + ';\n'),
                      (options.cxx, cxx_source(calls))):
        if out:
            write_whole(out, text)
    if not options.json and not options.js and not options.cxx and not options.check:
        for c in calls:
            print(f'{c["name"]}({", ".join(c["params"])})  {c["python"]}  {c["help"]}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
