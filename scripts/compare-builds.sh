#!/usr/bin/env bash
# Compares what two commits make of a corpus of real picture files: each file
# opened (mode, size, samples) and converted to PNG, TIFF and JPG by both;
# prints every file whose outcome differs and the largest growth in CPU time
# and peak memory. A change must explain every difference it makes.
#   scripts/compare-builds.sh OLD [NEW]    commits (NEW: HEAD)
# The corpus (scripts/regression-corpus.sh) and the builds of each commit
# are kept in build-compare/ (CORPUS_DIR, COMPARE_DIR to move them).
set -euo pipefail
cd "$(dirname "$0")/.."
old=$(git rev-parse --verify "${1:?usage: compare-builds.sh OLD [NEW]}^{commit}")
new=$(git rev-parse --verify "${2:-HEAD}^{commit}")
work=$(realpath -m "${COMPARE_DIR:-build-compare}")
corpus=$(realpath -m "${CORPUS_DIR:-$work/corpus}")

bash scripts/install-deps.sh
[ -s "$corpus/list.txt" ] || bash scripts/regression-corpus.sh "$corpus"

# One Release build of the picture tools per commit, in a worktree of its own;
# the digest tool of this tree is built against each commit's picture library.
build_commit() {
  local sha=$1 tree="$work/trees/$1" bin="$work/bin/$1"
  if [ ! -x "$bin/picture_digest" ]; then
    [ -d "$tree" ] || git worktree add -q --detach "$tree" "$sha"
    cmake -S "$tree" -B "$tree/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPICCONV_BUILD_BENCH=ON \
      -DPICCONV_BUILD_TESTS=OFF -DPICCONV_BUILD_APP=OFF >/dev/null
    cmake --build "$tree/build" -j"$(nproc)" --target convert_once >/dev/null
    mkdir -p "$bin"
    ln -sf "$tree/build/convert_once" "$bin/convert_once"
    c++ -O2 -std=c++17 -I"$tree/src" bench/picture_digest.cpp -o "$bin/picture_digest" \
      -L"$tree/build" -limaging -Wl,-rpath,"$tree/build"
  fi
  echo "$bin"
}
old_bin=$(build_commit "$old")
new_bin=$(build_commit "$new")
echo "Comparing $(git log -1 --format='%h %s' "$old" | cut -c1-70)"
echo "     with $(git log -1 --format='%h %s' "$new" | cut -c1-70)"
/usr/bin/python3 bench/corpus/compare_builds.py "$old_bin" "$new_bin" "$corpus/list.txt"
