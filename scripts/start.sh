#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. The build
# directory is its working directory (system.ini and lang/12/ live there).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j"$(nproc)" --target picconvert translations
cd build
exec ./picconvert "$@"
