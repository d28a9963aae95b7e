#!/usr/bin/python3
"""The Pillow side of the benchmarks.

    pillow_bench.py convert SOURCE TARGET [--quality=Q] [--width=W]
        one conversion, as the converter does it (Lanczos resize when a width
        is given, height from the ratio, truncated), for whole-process timing
    pillow_bench.py open SOURCE
        only opens (decodes) the picture
    pillow_bench.py resize RUNS
        the resize benchmark's cases timed in this process; prints one JSON
        object: case -> median ms
"""
import json
import os
import statistics
import sys
import time

from PIL import Image

try:
    LANCZOS = Image.Resampling.LANCZOS
except AttributeError:  # Pillow before 9.1
    LANCZOS = Image.LANCZOS


def convert(args):
    source, target = args[0], args[1]
    options = dict(a[2:].split("=", 1) for a in args[2:])
    with Image.open(source) as im:
        if "width" in options:
            # Same arithmetic as the converter: ratio first, then multiply and truncate.
            width = int(options["width"])
            ratio = width / im.size[0]
            im = im.resize((width, int(im.size[1] * ratio)), LANCZOS)
        save = {"quality": int(options["quality"])} if "quality" in options else {}
        im.save(target, **save)


def open_only(args):
    with Image.open(args[0]) as im:
        im.load()


# Same cases as bench/resize_bench.cpp (noise pictures; the content does not
# change the cost of a Lanczos resize).
RESIZE_CASES = [
    ("rgb_4000x3000_to_1600x1200", "RGB", (4000, 3000), (1600, 1200)),
    ("rgba_4000x3000_to_1600x1200", "RGBA", (4000, 3000), (1600, 1200)),
    ("l_4000x3000_to_1600x1200", "L", (4000, 3000), (1600, 1200)),
    ("rgb_1600x1200_to_4000x3000", "RGB", (1600, 1200), (4000, 3000)),
]


def resize(args):
    runs = int(args[0]) if args else 5
    results = {}
    for name, mode, size, target in RESIZE_CASES:
        bands = len(Image.new(mode, (1, 1)).getbands())
        im = Image.frombytes(mode, size, os.urandom(size[0] * size[1] * bands))
        im.resize(target, LANCZOS)  # warm-up
        times = []
        for _ in range(runs):
            start = time.perf_counter()
            im.resize(target, LANCZOS)
            times.append((time.perf_counter() - start) * 1000.0)
        results[name] = statistics.median(times)
    print(json.dumps(results))


def main():
    commands = {"convert": convert, "open": open_only, "resize": resize}
    if len(sys.argv) < 2 or sys.argv[1] not in commands:
        sys.exit(__doc__)
    commands[sys.argv[1]](sys.argv[2:])


if __name__ == "__main__":
    main()
