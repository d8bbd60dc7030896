#!/usr/bin/env python3
"""Holds the source tree to its arrows: programs and tools -> plain calls -> graphics ->
platform, and inside platform/ each room using only the rooms below it.

The rooms' order is the order platform/CMakeLists.txt adds them in, and the rooms each one uses
are those its umo_room(...) call names; every "platform/ROOM/..." include of a room's files must
be of its own room or of one it names, and those must come before it. The unit (graphics/)
includes nothing of the platform but the screen's layout, Services and the vector units. Prints every include
that breaks a rule and exits 1 if there is one.

    python3 tests/rooms_check.py [SOURCE_DIR]
"""

import pathlib
import re
import sys

# Arrows still going up, each until the work named beside it moves it.
KNOWN_UPWARD = set()

# What of the platform the unit sees: the screen's layout, Services, and the host processor's
# vector units, which the unit's fast paths and the displays' frames choose by (header only: it
# links nothing of the platform into the unit's library).
UNIT_SEES = {"platform/machine/screen.h", "platform/machine/services.h",
             "platform/host/vector_units.h"}

# The folders below each of the library's folders, the only ones its includes may name.
BELOW = {
    "platform": {"platform"},
    "graphics": {"graphics", "platform"},
    "plain_calls": {"plain_calls", "graphics", "platform"},
    "python": {"python", "plain_calls", "graphics", "platform"},
}

ANY_INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_-]+)/[^"]+"', re.MULTILINE)
INCLUDE = re.compile(r'^\s*#\s*include\s+"(platform/([a-z_]+)/[^"]+)"', re.MULTILINE)


def sources(folder):
    return sorted(p for p in folder.rglob("*") if p.suffix in (".h", ".cpp", ".hpp"))


def main():
    top = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[1])
    platform = top / "platform"
    order = re.findall(r"^add_subdirectory\((\w+)\)", (platform / "CMakeLists.txt").read_text(),
                       re.MULTILINE)
    problems = []
    upward_seen = set()
    uses = {}
    for index, room in enumerate(order):
        call = re.search(r"umo_room\(umo_%s\b([^)]*)\)" % room,
                         (platform / room / "CMakeLists.txt").read_text())
        if call is None:
            problems.append(f"platform/{room}/CMakeLists.txt: no umo_room(umo_{room} ...)")
            continue
        uses[room] = call.group(1).split()
        for used in uses[room]:
            if used not in order[:index]:
                problems.append(f"platform/{room}: uses {used}, which is not below it")
    for folder in sorted(p for p in platform.iterdir() if p.is_dir()):
        if folder.name not in order:
            problems.append(f"{folder.relative_to(top)}: a folder that is no room of the build")

    for room in order:
        for path in sources(platform / room):
            name = path.relative_to(top).as_posix()
            for header, other in INCLUDE.findall(path.read_text()):
                if other == room or other in uses.get(room, []):
                    continue
                stem = name.rsplit(".", 1)[0]
                if (stem + ".h", header) in KNOWN_UPWARD:
                    upward_seen.add((stem + ".h", header))
                    continue
                problems.append(f"{name}: includes {header}, of {other}, which {room} does not use")

    for source, header in sorted(KNOWN_UPWARD - upward_seen):
        problems.append(f"{source}: no longer includes {header}: take it out of KNOWN_UPWARD")

    for folder, below in BELOW.items():
        for path in sources(top / folder):
            for other in ANY_INCLUDE.findall(path.read_text()):
                if other not in below:
                    problems.append(f"{path.relative_to(top)}: includes from {other}/, above {folder}/")

    for path in sources(top / "graphics"):
        for header, _ in INCLUDE.findall(path.read_text()):
            if header not in UNIT_SEES:
                problems.append(f"{path.relative_to(top)}: the unit includes {header}")

    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
