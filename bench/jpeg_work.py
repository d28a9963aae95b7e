#!/usr/bin/python3
"""Real files of uncommon scan scripts next to libjpeg's progressive script of
the same photo, and crafted JPEG streams next to real files of the same size
and layout, each opened (decoded) in a process of its own by
`convert_once --open` and by Pillow, with wall time, CPU time, peak memory and
whether it opened. A file we refuse shows the start of the error.

    jpeg_work.py DRIVER INPUT_DIR RUNS [EARLIER_DRIVER]

The inputs are written by jpeg_work_inputs. EARLIER_DRIVER, the
convert_once of another build, adds its columns (before and after a change).
Each figure is the median of RUNS runs.
"""
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PILLOW = ["/usr/bin/python3", os.path.join(HERE, "pillow_bench.py"), "open"]

SCRIPTS = [("a scan per coefficient", "coef"), ("5 bits of approximation", "sa"),
           ("5 bits, DC at 1 bit", "sa1"), ("a scan per coefficient, refined", "coef100")]


def script_group(layout, coder):
    scans = {"420": {"coef": 66, "sa": 21, "sa1": 20, "coef100": 100},
             "grey": {"coef": 64, "sa": 9, "sa1": 8, "coef100": 100}}[layout]
    base = f"script_{layout}{coder}_6000x4000_"
    return (base + "prog.jpg", [(f"{label} ({scans[name]} scans)", base + name + ".jpg") for label, name in SCRIPTS])


# Legal scripts next to libjpeg's progressive one (the first of each group),
# then crafted files next to a real file of their size and layout.
GROUPS = [script_group(layout, coder) for coder in ("", "_arith") for layout in ("420", "grey")] + [
    ("real_cmyk_arith_8000x5000.jpg", [
        ("251 DC refinement scans", "crafted_cmyk_arith_8000x5000_251dc.jpg")]),
    ("real_cmyk_arith_13370x13380.jpg", [
        ("56 DC first scans", "crafted_cmyk_arith_13370x13380_56dcfirst.jpg"),
        ("56 DC refinement scans", "crafted_cmyk_arith_13370x13380_56dcrefine.jpg")]),
    ("real_420_8000x5000.jpg", [
        ("251 DC first scans", "crafted_420_8000x5000_251dc.jpg")]),
    ("real_grey_5000x4000.jpg", [
        ("500 AC refinement scans", "crafted_grey_5000x4000_500refine.jpg"),
        ("10 AC refinement scans (earlier bound)", "crafted_grey_5000x4000_10refine.jpg"),
        ("16 AC refinement scans (the bound)", "crafted_grey_5000x4000_16refine.jpg")]),
    ("real_grey_arith_5000x4000.jpg", [
        ("1 densely trained AC scan", "crafted_grey_arith_5000x4000_1dense.jpg"),
        ("3 densely trained AC scans", "crafted_grey_arith_5000x4000_3dense.jpg")]),
    ("real_grey_arith_5000x4000_dense.jpg", []),
    ("real_tiff_cmyk_13370x13380_43strips.tif", [
        ("43 strips sharing 99 DC scans", "crafted_tiff_cmyk_13370x13380_43strips_99dc.tif")]),
    ("real_tiff_grey_65535x1_256tiles.tif", [
        ("4096 tiles sharing 12 scans", "crafted_tiff_grey_65535x1_4096tiles_12scans.tif"),
        ("4096 tiles sharing 7 arith. scans", "crafted_tiff_grey_65535x1_4096tiles_7arith.tif")]),
]


def measure(command):
    """Wall and CPU seconds, peak resident MiB and the outcome of one process."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    error = process.stderr.read().decode(errors="replace").strip().splitlines()
    process.stderr.close()
    outcome = "opened" if os.waitstatus_to_exitcode(status) == 0 else "refused: " + (error[-1] if error else "?")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0, outcome


def median_of(command, runs):
    samples = [measure(command) for _ in range(runs)]
    return (statistics.median(s[0] for s in samples), statistics.median(s[1] for s in samples),
            statistics.median(s[2] for s in samples), samples[-1][3])


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    driver, inputs, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    earlier = sys.argv[4] if len(sys.argv) == 5 else None
    tools = [("ours", lambda f: [driver, "--open", f])]
    if earlier:
        tools.append(("earlier", lambda f: [earlier, "--open", f]))
    tools.append(("Pillow", lambda f: PILLOW + [f]))
    head = (f"{'file':44}" + "".join(f" | {name:>7} s {'cpu s':>6} {'MiB':>6} {'':7}" for name, _ in tools) +
            " | ours/first: wall, cpu, memory")
    print(f"\nUncommon scan scripts next to libjpeg's progressive script, crafted JPEG streams next to real "
          f"files; medians of {runs} runs\n{head}\n{'-' * len(head)}")
    notes = []
    for real, crafted in GROUPS:
        rows = [(real, real)] + [("  " + label, name) for label, name in crafted]
        reference = None
        for label, name in rows:
            path = os.path.join(inputs, name)
            cells, ours = "", None
            for tool, command in tools:
                wall, cpu, mib, outcome = median_of(command(path), runs)
                ours = ours or (wall, cpu, mib)
                cells += f" | {wall:9.2f} {cpu:6.2f} {mib:6.0f} {'opened' if outcome == 'opened' else 'REFUSED':7}"
                if outcome != "opened":
                    notes.append(f"{tool} on {name}: {outcome[:110]}")
            reference = reference or ours
            ratio = (f"{ours[0] / reference[0]:5.2f} t {ours[1] / max(reference[1], 1e-3):5.2f} c "
                     f"{ours[2] / reference[2]:5.2f} m" if label != real else "")
            print(f"{label[:44]:44}{cells} | {ratio}", flush=True)
    print("\n".join(notes))


if __name__ == "__main__":
    main()
