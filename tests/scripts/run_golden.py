"""Runs golden scripts and compares what they print and leave on the screen with what is kept
beside them: NAME.expected (the output lines, then the SHA-256 of the 16,384 screen bytes) and
NAME.png (the expected screen as the adapter shows it, for a person to look at).

    run_golden.py [--out DIR] [--update-picture] UMO_SCRIPT SCRIPT...

A mismatch prints what differs and leaves in DIR (default: a folder "actual" beside this file's
build) NAME.out and NAME.screen as umo-script wrote them, and three pictures: NAME.expected.png,
NAME.actual.png and NAME.diff.png, where every pixel that differs is magenta (FF00FF, no colour
of the adapter) and the others are the actual picture, dimmed. --update-picture writes NAME.png
anew for every script whose output lines and screen bytes are right; it never touches
NAME.expected, whose lines and hash are worked out by hand."""

import argparse
import array
import difflib
import hashlib
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from png_picture import NotAPicture, Picture, png_bytes, read_png  # noqa: E402

DIFFERS = 0xFF00FF


def diff_picture(expected, actual):
    pixels = array.array("I")
    for e, a in zip(expected.pixels, actual.pixels):
        pixels.append(DIFFERS if e != a else (a >> 2) & 0x3F3F3F)
    return Picture(actual.width, actual.height, pixels)


def read_picture(path):
    with open(path, "rb") as f:
        return read_png(f.read())


def run_one(tool, script, out, update):
    """Returns the problems found (none: the script passes)."""
    name = os.path.splitext(os.path.basename(script))[0]
    base = os.path.splitext(script)[0]
    files = {kind: os.path.join(out, name + suffix) for kind, suffix in
             (("out", ".out"), ("screen", ".screen"), ("actual", ".actual.png"),
              ("expected", ".expected.png"), ("diff", ".diff.png"))}
    for path in files.values():
        if os.path.exists(path):
            os.remove(path)
    try:
        with open(base + ".expected") as f:
            *lines, screen_hash = f.read().splitlines()
    except (OSError, ValueError):
        return [f"missing or empty {base}.expected"]

    run = subprocess.run([tool, "--screen", files["screen"], "--png", files["actual"], script],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    with open(files["out"], "w") as f:
        f.write(run.stdout)
    if run.returncode != 0:
        return [f"umo-script exited with {run.returncode}: {run.stderr.strip()}"]

    problems = []
    printed = run.stdout.splitlines()
    if printed != lines:
        problems.append("output lines differ:\n" + "\n".join(difflib.unified_diff(
            lines, printed, f"{name}.expected", "actual output", lineterm="")))
    with open(files["screen"], "rb") as f:
        got_hash = hashlib.sha256(f.read()).hexdigest()
    if got_hash != screen_hash:
        problems.append(f"screen bytes: expected sha256 {screen_hash}\n"
                        f"                actual sha256 {got_hash}")

    actual = read_picture(files["actual"])
    if update and not problems:
        with open(base + ".png", "wb") as f:
            f.write(png_bytes(actual))
        print(f"{name}: wrote {base}.png")
    try:
        expected = read_picture(base + ".png")
    except OSError:
        problems.append(f"missing {base}.png (run_golden.py --update-picture writes it)")
        return problems
    except NotAPicture as e:
        problems.append(f"{base}.png: {e}")
        return problems
    shutil.copyfile(base + ".png", files["expected"])
    if (expected.width, expected.height) != (actual.width, actual.height):
        problems.append(f"picture: expected {expected.width} by {expected.height}, "
                        f"actual {actual.width} by {actual.height}")
    elif expected.pixels != actual.pixels:
        count = sum(e != a for e, a in zip(expected.pixels, actual.pixels))
        with open(files["diff"], "wb") as f:
            f.write(png_bytes(diff_picture(expected, actual)))
        if problems:
            problems.append(f"picture: {count} pixels differ")
        else:
            problems.append(f"picture: {count} pixels differ from {name}.png, which is not the "
                            "picture of the expected screen (--update-picture writes it anew)")
    elif got_hash != screen_hash:
        problems.append("picture: the same; the bytes differ where the picture does not show it "
                        "(the 192 unshown bytes of a bank, or values shown in the same colour)")

    if not problems:
        for path in files.values():
            if os.path.exists(path):
                os.remove(path)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(os.getcwd(), "actual"))
    parser.add_argument("--update-picture", action="store_true")
    parser.add_argument("tool")
    parser.add_argument("scripts", nargs="+")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    failed = 0
    for script in args.scripts:
        problems = run_one(args.tool, script, args.out, args.update_picture)
        if problems:
            failed += 1
            name = os.path.splitext(os.path.basename(script))[0]
            print(f"{name}: FAILED")
            for problem in problems:
                print(problem)
            print(f"kept in {args.out}: {name}.out, {name}.screen, {name}.expected.png, "
                  f"{name}.actual.png" + (f", {name}.diff.png" if os.path.exists(
                      os.path.join(args.out, name + ".diff.png")) else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
