#!/usr/bin/python3
"""Whole conversions, one process each, timed side by side with Pillow and
with the `vips` command line, with every process's peak memory.

    pipelines.py OURS_DRIVER INPUT_DIR OUTPUT_DIR RUNS

Each pipeline runs once per tool to warm the file cache, then RUNS times; the
medians of wall time and of peak resident memory are printed, once with all
cores and once pinned to one core (taskset -c 0), with the ratios ours/peer
and ours/fastest peer (below 1: we are ahead).
"""
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PILLOW = ["/usr/bin/python3", os.path.join(HERE, "pillow_bench.py"), "convert"]


def pipelines(inputs, outputs):
    photo = os.path.join(inputs, "photo_24mp.jpg")
    mid = os.path.join(inputs, "photo_mid.jpg")
    rgba = os.path.join(inputs, "rgba_12mp.png")
    out = lambda name: os.path.join(outputs, name)
    # (name, source, target extension, options, vips arguments or None)
    # vips resizes by a scale; its height is rounded where ours is truncated.
    return [
        ("24MP JPEG -> PNG", photo, "png", [], ["copy", photo, out("v.png")]),
        ("24MP JPEG -> WEBP q80", photo, "webp", ["--quality=80"], ["copy", photo, out("v.webp[Q=80]")]),
        ("24MP JPEG -> JPEG q75 w1600", photo, "jpg", ["--quality=75", "--width=1600"],
         ["resize", photo, out("v.jpg[Q=75]"), str(1600 / 6000), "--kernel", "lanczos3"]),
        ("12MP RGBA PNG -> WEBP q80", rgba, "webp", ["--quality=80"], ["copy", rgba, out("v.webp[Q=80]")]),
        ("24MP JPEG -> TIFF", photo, "tiff", [], ["copy", photo, out("v.tif")]),
        ("12MP RGBA PNG -> BMP w1600", rgba, "bmp", ["--width=1600"],
         ["resize", rgba, out("v.bmp"), str(1600 / 4000), "--kernel", "lanczos3"]),  # through ImageMagick
        ("24MP JPEG -> ICO", photo, "ico", [], None),  # vips writes no icons
        ("1365x1074 JPEG -> PNG", mid, "png", [], ["copy", mid, out("v.png")]),
    ]


def measure(command):
    """Wall seconds and peak resident memory (MiB) of one process."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    error = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    if process.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed ({process.returncode}): {error.strip()}")
    return elapsed, usage.ru_maxrss / 1024.0


def median_of(command, runs):
    measure(command)  # warm-up
    samples = [measure(command) for _ in range(runs)]
    return statistics.median(s[0] for s in samples) * 1000.0, statistics.median(s[1] for s in samples)


def ratio(ours, theirs):
    return f"{ours / theirs:.2f}" if theirs else "-"


def cell(value, fmt):
    return format(value, fmt) if value is not None else "n/a"


def run_table(title, prefix, driver, inputs, outputs, runs):
    print(f"\n{title}")
    head = (f"{'pipeline':30} {'ours ms':>8} {'Pillow':>8} {'vips':>8} {'/Pillow':>8} {'/vips':>6} {'/best':>6}"
            f" | {'ours MiB':>8} {'Pillow':>7} {'vips':>7} {'/Pillow':>8} {'/vips':>6} {'/best':>6}")
    print(head)
    print("-" * len(head))
    for name, source, extension, options, vips in pipelines(inputs, outputs):
        ours = median_of(prefix + [driver, source, os.path.join(outputs, "ours." + extension)] + options, runs)
        pillow = median_of(prefix + PILLOW + [source, os.path.join(outputs, "pillow." + extension)] + options, runs)
        try:
            peer = median_of(prefix + ["vips"] + vips, runs) if vips else (None, None)
        except RuntimeError as e:
            print(f"  (vips failed: {e})", file=sys.stderr)
            peer = (None, None)
        best_time = min(t for t in (pillow[0], peer[0]) if t is not None)
        best_memory = min(m for m in (pillow[1], peer[1]) if m is not None)
        print(f"{name:30} {ours[0]:8.0f} {pillow[0]:8.0f} {cell(peer[0], '8.0f'):>8} {ratio(ours[0], pillow[0]):>8}"
              f" {ratio(ours[0], peer[0]):>6} {ratio(ours[0], best_time):>6}"
              f" | {ours[1]:8.0f} {pillow[1]:7.0f} {cell(peer[1], '7.0f'):>7} {ratio(ours[1], pillow[1]):>8}"
              f" {ratio(ours[1], peer[1]):>6} {ratio(ours[1], best_memory):>6}", flush=True)


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    driver, inputs, outputs, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    cores = len(os.sched_getaffinity(0))
    run_table(f"All cores ({cores}); medians of {runs} runs", [], driver, inputs, outputs, runs)
    run_table(f"One core (taskset -c 0); medians of {runs} runs", ["taskset", "-c", "0"], driver, inputs, outputs,
              runs)


if __name__ == "__main__":
    main()
