#!/usr/bin/env bash
# Builds the benchmarks in Release and times whole conversions, one process
# each, against Pillow (/usr/bin/python3) and the `vips` command line, with
# peak memory, on all cores and on one; then our Lanczos resize against
# Pillow's in-process; then what reading crafted TIFF files costs next to
# real files of the same size and layout. Ratios are ours / peer: below 1
# means we are ahead.
#   scripts/bench.sh [RUNS]     default 5 timed runs per pipeline and tool
set -euo pipefail
cd "$(dirname "$0")/.."

runs="${1:-5}"
bash scripts/install-deps.sh libvips-tools

build_dir=build-bench
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DPICCONV_BUILD_BENCH=ON -DPICCONV_BUILD_TESTS=OFF -DPICCONV_BUILD_APP=OFF >/dev/null
cmake --build "$build_dir" -j4 --target convert_once resize_bench tiff_shapes jpeg_work_inputs >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/out"
"$build_dir/convert_once" --make-inputs "$work/in"

echo "Inputs: photo-like pictures made by convert_once --make-inputs (JPEG quality 90):"
echo "  24MP = 6000x4000 RGB JPEG, 12MP RGBA PNG = 4000x3000 with a translucent border, mid = 1365x1074 JPEG"
/usr/bin/python3 bench/pipelines.py "$build_dir/convert_once" "$work/in" "$work/out" "$runs"

# Lanczos resize alone, in-process, median of RUNS, against Pillow's.
if ! "$build_dir/resize_bench" --benchmark_repetitions="$runs" --benchmark_min_time=0.001 \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$work/resize.json" 2>"$work/resize.log"; then
  cat "$work/resize.log" >&2
  exit 1
fi
/usr/bin/python3 bench/pillow_bench.py resize "$runs" >"$work/pillow_resize.json"
/usr/bin/python3 - "$work/resize.json" "$work/pillow_resize.json" <<'PY'
import json, sys
ours_raw = json.load(open(sys.argv[1]))
pillow = json.load(open(sys.argv[2]))
# Medians as the library aggregates them; one repetition has no aggregate.
ours, single = {}, {}
for b in ours_raw["benchmarks"]:
    assert b["time_unit"] == "ms"
    name = b["run_name"].split("/")[1]  # resize/<case>/real_time
    if b.get("aggregate_name") == "median":
        ours[name] = b["real_time"]
    elif b.get("run_type") == "iteration":
        single[name] = b["real_time"]
ours = ours or single
print(f"\nLanczos resize in-process (all cores), medians\n{'case':32} {'ours ms':>8} {'Pillow ms':>10} {'/Pillow':>8}")
for name, theirs in pillow.items():
    print(f"{name:32} {ours[name]:8.1f} {theirs:10.1f} {ours[name] / theirs:8.2f}")
PY

# Crafted TIFF files of a few hundred bytes claiming 13370 x 13380 (and tiles
# of 16 x 65536 around a picture of 65535 x 1), next to real files of the same
# layout: CPU seconds and peak memory of one read each.
mkdir -p "$work/tiff"
"$build_dir/tiff_shapes" make "$work/tiff"
echo
tiff_runs=$(( runs < 3 ? runs : 3 ))  # the real files take seconds each
echo "TIFF layouts at 13370 x 13380, one strip or tall tiles: a crafted file next to a real one (medians of $tiff_runs reads)"
/usr/bin/python3 bench/tiff_shapes.py "$build_dir/tiff_shapes" "$work/tiff" "$tiff_runs"

# Decoding work: crafted JPEG streams (plain and in TIFF strips) next to real
# files of the same size and layout, opened only. The largest real files take
# tens of seconds and gigabytes, so each file is opened once.
mkdir -p "$work/jpeg"
"$build_dir/jpeg_work_inputs" "$work/jpeg"
/usr/bin/python3 bench/jpeg_work.py "$build_dir/convert_once" "$work/jpeg" 1
