#!/usr/bin/python3
"""The conversion benchmark's three pipelines done with Pillow, for comparison.

    pillow_bench.py INPUT.jpg [RUNS]

Opens INPUT, optionally resizes with Lanczos, saves beside INPUT with the same
options as the C++ benchmark; prints one JSON object: pipeline -> median ms.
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


def to_png(src, out_dir):
    with Image.open(src) as im:
        im.save(os.path.join(out_dir, "pillow_out.png"))


def to_webp_q80(src, out_dir):
    with Image.open(src) as im:
        im.save(os.path.join(out_dir, "pillow_out.webp"), quality=80)


def to_jpeg_q75_width_1600(src, out_dir):
    with Image.open(src) as im:
        # Same arithmetic as the converter: ratio first, then multiply and truncate.
        ratio = 1600 / im.size[0]
        size = (1600, int(im.size[1] * ratio))
        im.resize(size, LANCZOS).save(os.path.join(out_dir, "pillow_out.jpg"), quality=75)


PIPELINES = {
    "jpeg_to_png": to_png,
    "jpeg_to_webp_q80": to_webp_q80,
    "jpeg_to_jpeg_q75_width_1600": to_jpeg_q75_width_1600,
}


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    src = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    out_dir = os.path.dirname(os.path.abspath(src))
    results = {}
    for name, pipeline in PIPELINES.items():
        pipeline(src, out_dir)  # warm-up
        times = []
        for _ in range(runs):
            start = time.perf_counter()
            pipeline(src, out_dir)
            times.append((time.perf_counter() - start) * 1000.0)
        results[name] = statistics.median(times)
    print(json.dumps(results))


if __name__ == "__main__":
    main()
