#!/usr/bin/python3
"""Compares what two builds make of a corpus of picture files.

usage: compare_builds.py OLD_BIN NEW_BIN LIST [JOBS]   (JOBS: half the cores)

Each BIN directory holds `picture_digest` and `convert_once`. Every file of
LIST is opened by both builds (mode, size and a hash of the samples, or the
error) and converted by both to PNG, TIFF and JPG (the output's hash, or the
error). Prints every file whose outcome differs, then the files whose CPU
time or peak memory grew most. Each run is one process, limited to 300 s of
CPU."""
import hashlib
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

TARGETS = ("png", "tiff", "jpg")


def run(argv):
    """(exit code, first line of output, CPU seconds, peak MiB) of one process.
    GNU time reads the usage: a child forked from this process would count
    this process's memory as its own until it runs the program."""
    with tempfile.NamedTemporaryFile("r", suffix=".usage") as usage:
        done = subprocess.run(["/usr/bin/time", "-f", "%U %S %M", "-o", usage.name, "prlimit", "--cpu=300"] + argv,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        fields = usage.read().split()[-3:]
    text = done.stdout.decode(errors="replace").strip()
    first = text.splitlines()[0][:300] if text else ""
    try:
        user, system, peak_kib = float(fields[0]), float(fields[1]), float(fields[2])
    except (IndexError, ValueError):
        user = system = peak_kib = 0.0
    return done.returncode, first, user + system, peak_kib / 1024


def outcomes(bin_dir, path, scratch):
    """What one build makes of one file: {"open": ..., "png": ..., ...}."""
    result = {}
    code, line, cpu, rss = run([os.path.join(bin_dir, "picture_digest"), path])
    result["open"] = (line if code == 0 else f"crashed ({code}): {line}", cpu, rss)
    for target in TARGETS:
        out = os.path.join(scratch, f"{abs(hash(path))}.{target}")
        code, line, cpu, rss = run([os.path.join(bin_dir, "convert_once"), path, out])
        if code == 0 and os.path.exists(out):
            with open(out, "rb") as f:
                line = "written " + hashlib.sha256(f.read()).hexdigest()[:16]
        else:
            line = f"failed ({code}): {line}"
        if os.path.exists(out):
            os.unlink(out)
        result[target] = (line, cpu, rss)
    return result


def main():
    old_bin, new_bin, list_file = sys.argv[1:4]
    jobs = int(sys.argv[4]) if len(sys.argv) > 4 else max(1, os.cpu_count() // 2)
    files = [line.strip() for line in open(list_file) if line.strip()]
    scratch = tempfile.mkdtemp(prefix="compare-builds-")

    def both(path):
        return path, outcomes(old_bin, path, scratch), outcomes(new_bin, path, scratch)

    with ThreadPoolExecutor(jobs) as pool:
        rows = list(pool.map(both, files))
    os.rmdir(scratch)

    common = os.path.commonpath(files) if len(files) > 1 else ""
    short = lambda p: os.path.relpath(p, common) if common else p
    changed = 0
    for path, old, new in rows:
        lines = [f"  {what}: {old[what][0]}\n  {' ' * len(what)}  -> {new[what][0]}"
                 for what in ("open",) + TARGETS if old[what][0] != new[what][0]]
        if lines:
            changed += 1
            print(short(path))
            print("\n".join(lines))
    print(f"\n{changed} of {len(rows)} files differ (opened, and converted to {', '.join(TARGETS)})")

    # CPU time on a shared machine is noisy: the files that seem to have grown
    # most are opened again, old and new in turn, and the medians compared.
    growth = []
    for path, old, new in rows:
        if old["open"][0].startswith("ok") and new["open"][0].startswith("ok") and old["open"][1] >= 0.2:
            growth.append([new["open"][1] / old["open"][1], new["open"][2] / max(old["open"][2], 1), path])
    growth.sort(reverse=True)
    for entry in growth[:10]:
        times = {"old": [], "new": []}
        for _ in range(3):
            for label, bin_dir in (("old", old_bin), ("new", new_bin)):
                times[label].append(run([os.path.join(bin_dir, "picture_digest"), entry[2]])[2])
        median = {label: sorted(values)[1] for label, values in times.items()}
        entry[0] = median["new"] / max(median["old"], 1e-3)
        entry += [median["old"], median["new"]]
    print("\nLargest CPU growth when opening (files of 0.2 s or more; medians of 3), new / old:")
    for cpu, _, path, old_cpu, new_cpu in sorted((g for g in growth if len(g) == 5), reverse=True):
        print(f"  {cpu:5.2f}  {old_cpu:.2f} -> {new_cpu:.2f} s  {short(path)}")
    peaks = {path: (old["open"][2], new["open"][2]) for path, old, new in rows}
    print("Largest peak-memory growth when opening, new / old:")
    for _, mem, path, *_ in sorted(growth, key=lambda g: -g[1])[:10]:
        print(f"  {mem:5.2f}  {peaks[path][0]:.0f} -> {peaks[path][1]:.0f} MiB  {short(path)}")


if __name__ == "__main__":
    main()
