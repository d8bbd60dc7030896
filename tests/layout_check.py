#!/usr/bin/env python3
"""Holds CONTRIBUTING.md's layout table to the tree as it is: in each folder of code that the
table describes file by file, every file is named in its row (by its name, as `name.*` or
`name.{h,cpp}`, or by its stem as a word, as "one file group per area (modes, viewport, ...)"
names them; `NAME_unavailable.cpp` goes with NAME), and every file the row names is there.
Prints each file that is not named or named but missing, and exits 1 if there is one.

    python3 tests/layout_check.py [SOURCE_DIR]
"""

import pathlib
import re
import sys

# The folders whose rows name their files one by one; tests/, fuzzers/ and the like are named
# by kind (`*_test.cpp`) instead.
FOLDERS = ["include/umo", "graphics", "plain_calls", "platform/start", "platform/outputs",
           "platform/displays", "platform/files", "platform/machine", "platform/host",
           "tools/umo-script", "tools/umo-pic", "web", "python"]

ROW = re.compile(r"^\| `([^`]+)/` \| (.*) \|$", re.MULTILINE)
# A name in backticks that is one of the folder's files: name.ext, name.*, name.{h,cpp}.
FILE_NAME = re.compile(r"^[A-Za-z0-9_.-]+\.(\*|\{[a-z,]+\}|[a-z]+(\.in)?)$")


def named(text, path):
    names = re.findall(r"`([^`]+)`", text)
    stem = path.name.split(".")[0]
    if stem.endswith("_unavailable"):
        stem = stem[: -len("_unavailable")]
    for name in names:
        if name == path.name or name.split(".")[0] == stem and FILE_NAME.match(name):
            return True
    return re.search(r"(?<![A-Za-z0-9_])%s(?![A-Za-z0-9_])" % re.escape(stem), text) is not None


def exists(top, folder, name):
    base = name.split(".")[0]
    if name.endswith((".*", "}")):
        return any(p.is_file() for p in (top / folder).glob(base + ".*"))
    return (top / folder / name).exists() or (top / name).exists()


def main():
    top = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[1])
    rows = dict(ROW.findall((top / "CONTRIBUTING.md").read_text()))
    problems = []
    for folder in FOLDERS:
        if folder not in rows:
            problems.append(f"{folder}/: no row of its own in the layout table")
            continue
        text = rows[folder]
        for path in sorted((top / folder).iterdir()):
            if path.is_file() and path.name != "CMakeLists.txt" and not named(text, path):
                problems.append(f"{folder}/{path.name}: not named in its row")
        for name in re.findall(r"`([^`]+)`", text):
            if FILE_NAME.match(name) and not exists(top, folder, name):
                problems.append(f"{folder}/: names `{name}`, which is not there")
    for problem in problems:
        print(f"CONTRIBUTING.md's layout table: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
