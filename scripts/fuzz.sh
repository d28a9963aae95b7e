#!/usr/bin/env bash
# Builds the picture fuzzer (clang, libFuzzer, address + undefined sanitizers)
# in build-fuzz/, writes the seed corpus and fuzzes for a while; exits non-zero
# on the first crash, leaving the input in build-fuzz/fuzz-artifacts/.
#   scripts/fuzz.sh [SECONDS]     default 60 (or $FUZZ_SECONDS)
#   FUZZ_JOBS=4 scripts/fuzz.sh   fuzz in several processes
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-${FUZZ_SECONDS:-60}}"
jobs="${FUZZ_JOBS:-1}"
build_dir=build-fuzz

bash scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja \
  -DPICCONV_BUILD_FUZZ=ON -DPICCONV_BUILD_APP=OFF -DPICCONV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target picture_fuzzer picture_fuzz_seeds

seeds="$build_dir/fuzz-seeds"
corpus="$build_dir/fuzz-corpus"
artifacts="$build_dir/fuzz-artifacts"
rm -rf "$seeds"
mkdir -p "$seeds" "$corpus" "$artifacts"
"$build_dir/picture_fuzz_seeds" "$seeds" 2>/dev/null

options=(-max_total_time="$seconds" -rss_limit_mb=2048 -timeout=60 -print_final_stats=1
         -artifact_prefix="$artifacts/")
if [ "$jobs" -gt 1 ]; then options+=(-fork="$jobs"); fi
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}
"$build_dir/picture_fuzzer" "${options[@]}" "$corpus" "$seeds"
