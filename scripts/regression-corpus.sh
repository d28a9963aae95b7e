#!/usr/bin/env bash
# Builds a corpus of real picture files for comparing two builds
# (scripts/compare-builds.sh): the sample files of image libraries' own test
# suites, taken from Debian's source packages, and encoder outputs of
# unusual scan scripts and layouts made from two of those photos with
# cjpeg, jpegtran, tiffcp, vips, ImageMagick, cwebp and exiftool.
#   scripts/regression-corpus.sh DIR    writes DIR/src, DIR/gen and DIR/list.txt
# Needs root for apt-get: it adds Debian's source index (deb-src) when
# `apt-get source` has none.
set -uo pipefail
dir=$(realpath -m "${1:?usage: regression-corpus.sh DIR}")
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh time dpkg-dev libjpeg-turbo-progs libtiff-tools webp imagemagick libvips-tools \
  libimage-exiftool-perl
mkdir -p "$dir/src"

packages=(pillow tiff libpng1.6 libjpeg-turbo libwebp libgd2 gdk-pixbuf qt6-imageformats imagemagick)
if ! ls "$dir"/src/*.dsc >/dev/null 2>&1; then
  if ! (cd "$dir/src" && apt-get source --download-only "${packages[0]}" >/dev/null 2>&1); then
    . /etc/os-release
    cat > /etc/apt/sources.list.d/picconvert-deb-src.sources <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $VERSION_CODENAME
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    apt-get update -qq
  fi
  (cd "$dir/src" && apt-get source --download-only "${packages[@]}" >/dev/null 2>&1) || {
    echo "regression-corpus: apt-get source failed" >&2
    exit 1
  }
  for archive in "$dir"/src/*.orig.tar.*; do
    case "$archive" in *.asc) continue ;; esac
    tar -C "$dir/src" -xf "$archive"
  done
fi

bash bench/corpus/encoder_outputs.sh "$dir/src" "$dir/gen" >"$dir/gen.log" 2>&1

find "$dir/src" "$dir/gen" -type f \( -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.png' -o -iname '*.bmp' \
  -o -iname '*.webp' -o -iname '*.ico' -o -iname '*.tga' -o -iname '*.tif' -o -iname '*.tiff' \) | sort >"$dir/list.txt"
echo "regression-corpus: $(wc -l <"$dir/list.txt") files in $dir/list.txt"
