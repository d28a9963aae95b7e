#!/usr/bin/env bash
# Builds the conversion benchmark in Release, times the same three pipelines
# with it and with Pillow on one generated input, and prints both medians and
# their ratio (ours / Pillow; below 1 means we are faster).
#   scripts/bench.sh [RUNS]     default 5 timed runs per pipeline
set -euo pipefail
cd "$(dirname "$0")/.."

runs="${1:-5}"
build_dir=build-bench
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DPICCONV_BUILD_BENCH=ON -DPICCONV_BUILD_TESTS=OFF -DPICCONV_BUILD_APP=OFF >/dev/null
cmake --build "$build_dir" -j4 --target imageconvert_bench >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
input="$work/photo_4000x3000.jpg"

# One iteration per repetition; the median absorbs a cold first run.
if ! "$build_dir/imageconvert_bench" --input="$input" \
  --benchmark_repetitions="$runs" --benchmark_min_time=0.001 \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$work/ours.json" 2>"$work/ours.log"; then
  cat "$work/ours.log" >&2
  exit 1
fi
/usr/bin/python3 bench/pillow_bench.py "$input" "$runs" >"$work/pillow.json"

/usr/bin/python3 - "$work/ours.json" "$work/pillow.json" <<'PY'
import json, sys
ours_raw = json.load(open(sys.argv[1]))
pillow = json.load(open(sys.argv[2]))
names = {
    "BM_JpegToPng": "jpeg_to_png",
    "BM_JpegToWebpQ80": "jpeg_to_webp_q80",
    "BM_JpegToJpegQ75Width1600": "jpeg_to_jpeg_q75_width_1600",
}
ours = {}
for b in ours_raw["benchmarks"]:
    if b.get("aggregate_name") == "median":
        assert b["time_unit"] == "ms"
        ours[names[b["run_name"].split("/")[0]]] = b["real_time"]
print(f"{'pipeline (4000x3000 JPEG in)':32} {'ours ms':>10} {'Pillow ms':>10} {'ours/Pillow':>12}")
for name in names.values():
    print(f"{name:32} {ours[name]:10.1f} {pillow[name]:10.1f} {ours[name] / pillow[name]:12.2f}")
PY
