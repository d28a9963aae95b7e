#!/usr/bin/env bash
# What the benchmarks need beyond the build and the tests: the `vips` command
# line as a peer to time against. Only scripts/bench.sh calls this.
# Idempotent: when everything is present it only runs dpkg-query and returns.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

PACKAGES=(libvips-tools)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
