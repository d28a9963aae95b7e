#!/usr/bin/python3
"""What reading a TIFF layout costs: a crafted file of a few hundred bytes
that claims a large picture next to a real file of the same size and layout,
one process each, with its CPU time and peak resident memory.

    tiff_shapes.py TIFF_SHAPES DIR [RUNS]

DIR holds NAME.crafted.tiff and NAME.real.tiff (tiff_shapes make DIR); the
medians of RUNS reads are printed, with the ratios crafted / real.
"""
import os
import statistics
import subprocess
import sys


def run(command):
    """CPU seconds, peak resident MiB and printed outcome of one process."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    out = process.stdout.read().decode(errors="replace").strip()
    err = process.stderr.read().decode(errors="replace").strip()
    process.stdout.close()
    process.stderr.close()
    code = os.waitstatus_to_exitcode(status)
    outcome = out if code == 0 else f"failed ({code}): {err}"
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0, outcome


def median_of(command, runs):
    samples = [run(command) for _ in range(runs)]
    return (statistics.median(s[0] for s in samples), statistics.median(s[1] for s in samples), samples[-1][2])


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    tool, folder = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) == 4 else 1
    names = sorted({f.split(".")[0] for f in os.listdir(folder) if f.endswith(".crafted.tiff")})
    head = (f"{'layout':24} {'crafted B':>9} {'CPU s':>7} {'MiB':>7} | {'real MB':>8} {'CPU s':>7} {'MiB':>7}"
            f" | {'CPU x':>6} {'MiB x':>6}  outcome of the crafted file")
    print(head)
    print("-" * len(head))
    for name in names:
        crafted = os.path.join(folder, name + ".crafted.tiff")
        real = os.path.join(folder, name + ".real.tiff")
        c = median_of([tool, "read", crafted], runs)
        r = median_of([tool, "read", real], runs)
        print(f"{name:24} {os.path.getsize(crafted):9d} {c[0]:7.2f} {c[1]:7.0f} | {os.path.getsize(real) / 1e6:8.1f}"
              f" {r[0]:7.2f} {r[1]:7.0f} | {c[0] / max(r[0], 1e-3):6.2f} {c[1] / max(r[1], 1e-3):6.2f}  {c[2]}",
              flush=True)
        if not r[2].startswith("read "):
            print(f"  real file not read: {r[2]}", flush=True)


if __name__ == "__main__":
    main()
