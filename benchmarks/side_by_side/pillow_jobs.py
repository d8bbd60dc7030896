#!/usr/bin/python3
"""Pillow's side of umo side by side, in its own process (Pillow is a Python library).

    pillow_jobs.py OUTPUT [REPETITIONS]

Runs, timed on the thread's CPU clock, the jobs Pillow can do on 8-bit images of 320 by 200 ("L", or "P" with a palette for the
frames), the same random lines and radii as the benchmark, repetitions interleaved at random,
and writes one line per run: "job pillow median_ns what it does", and "note ..." lines on the
work done. Exits with 3, writing nothing, when Pillow is not installed.

Pillow's flood fill (ImageDraw.floodfill) is written in Python, not in Pillow's C core, so it
is left out: it would measure the interpreter.
"""

import random
import statistics
import sys
import time

try:
    from PIL import Image, ImageDraw
    import PIL
except ImportError:
    sys.exit(3)

WIDTH, HEIGHT = 320, 200


def random_lines():
    """The benchmark's 4,096 lines: xorshift32 from the same seed, the same draws in order."""
    state = 0x2545F491

    def below(n):
        nonlocal state
        state ^= (state << 13) & 0xFFFFFFFF
        state ^= state >> 17
        state ^= (state << 5) & 0xFFFFFFFF
        return state % n

    lines = []
    for _ in range(4096):
        lines.append((below(WIDTH), below(HEIGHT), below(WIDTH), below(HEIGHT)))
    return lines


LINES = random_lines()


def scrambled(width, mode):
    """The four values 0 to 3 in the benchmark's sequence, as the other libraries get."""
    v = 0x1B
    data = bytearray(width * HEIGHT)
    for i in range(len(data)):
        v = (v * 33 + 7) & 0xFF
        data[i] = v & 3
    return Image.frombytes(mode, (width, HEIGHT), bytes(data))


def job_lines():
    image = Image.new("L", (WIDTH, HEIGHT), 0)
    draw = ImageDraw.Draw(image)
    line = draw.line

    def run():
        for x1, y1, x2, y2 in LINES:
            line((x1, y1, x2, y2), fill=1)

    return run, image


def job_circles():
    image = Image.new("L", (WIDTH, HEIGHT), 0)
    draw = ImageDraw.Draw(image)

    def run():
        for r in range(1, 100):
            draw.ellipse((160 - r, 100 - r, 160 + r, 100 + r), outline=1)

    return run, image


def job_fill():
    image = Image.new("L", (WIDTH, HEIGHT), 0)
    value = [1]

    def run():
        image.paste(value[0], (0, 0, WIDTH, HEIGHT))
        value[0] = 3 - value[0]

    return run, image


def job_mapped():
    image = scrambled(WIDTH, "L")
    table = [(i + 1) & 3 for i in range(256)]

    def run():
        image.point(table)

    return run, image


def job_copy(left):
    image = scrambled(WIDTH, "L")
    box = (left, 0, WIDTH, HEIGHT)

    def run():
        block = image.crop(box)
        image.paste(block, (left, 0))

    return run, image


def job_frame(width):
    image = scrambled(width, "P")
    image.putpalette([0, 0, 170, 0, 170, 170, 170, 0, 170, 170, 170, 170] + [0] * (252 * 3))

    def run():
        image.convert("RGBX")

    return run, image


JOBS = [
    ("lines", "ImageDraw.line, width 1, on an L image", job_lines),
    ("circles", "ImageDraw.ellipse outline, width 1", job_circles),
    ("fill-direct", "Image.paste of a colour over the whole image, 1 and 2 in turn", job_fill),
    ("fill-mapped", "Image.point through the table 1, 2, 3, 0 (a new image)", job_mapped),
    ("copy-aligned", "Image.crop of the whole image and Image.paste back", lambda: job_copy(0)),
    ("copy-shifted", "Image.crop of columns 1 to 319 and Image.paste back", lambda: job_copy(1)),
    ("frame-4", "Image.convert of a P image to RGBX", lambda: job_frame(WIDTH)),
    ("frame-6", "Image.convert of a 640-wide P image to RGBX", lambda: job_frame(2 * WIDTH)),
]


def calibrate(run, seconds):
    """Calls that take at least this long together."""
    n = 1
    while True:
        start = time.thread_time_ns()
        for _ in range(n):
            run()
        if time.thread_time_ns() - start >= seconds * 1e9:
            return n
        n *= 4


def main():
    if len(sys.argv) not in (2, 3):
        print("usage: pillow_jobs.py OUTPUT [REPETITIONS]", file=sys.stderr)
        return 2
    repetitions = int(sys.argv[2]) if len(sys.argv) == 3 else 15
    prepared = []
    notes = []
    for job, does, make in JOBS:
        run, image = make()
        run()
        if job in ("lines", "circles"):
            set_pixels = sum(1 for p in image.getdata() if p)
            notes.append(f"note {job}: pillow sets {set_pixels:,} pixels")
        prepared.append((job, does, run, calibrate(run, 0.01)))

    times = {job: [] for job, _, _, _ in prepared}
    order = list(prepared)
    shuffle = random.Random(1)
    for _ in range(repetitions):
        shuffle.shuffle(order)
        for job, _, run, n in order:
            start = time.thread_time_ns()
            for _ in range(n):
                run()
            times[job].append((time.thread_time_ns() - start) / n)

    with open(sys.argv[1], "w", encoding="utf-8") as out:
        for job, does, _, _ in prepared:
            median = statistics.median(times[job])
            out.write(f"{job} pillow {median:.1f} {does} (Pillow {PIL.__version__})\n")
        for note in notes:
            out.write(note + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
