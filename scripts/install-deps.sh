#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need,
# and any further packages named on the command line (the benchmark's peers).
# Idempotent: when everything is present it only runs dpkg-query and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ninja-build
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins
  qt6-l10n-tools qt6-tools-dev qt6-tools-dev-tools
  libgl-dev
  libjpeg62-turbo-dev libpng-dev libwebp-dev libtiff-dev libjbig-dev zlib1g-dev
  libopencv-core-dev libopencv-imgproc-dev
  libcurl4-openssl-dev ca-certificates
  nlohmann-json3-dev libcpp-httplib-dev
  libopencc-dev libzip-dev tzdata
  fonts-wqy-microhei xvfb xauth
  python3-pil
  bindfs fuse3 exfat-fuse exfatprogs
  "$@"
)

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
