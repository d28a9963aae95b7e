#!/usr/bin/env bash
# Encoder outputs for the regression corpus, made from two photos of the
# image libraries' sample files: JPEG scan scripts (successive approximation,
# a scan per coefficient, arithmetic coding, grey) from 16 x 16 to 24
# megapixels, EXIF orientations, TIFF layouts (compressions, tiles, separate
# planes, BigTIFF, pyramids), and PNG, WEBP, BMP, TGA and ICO variants.
#   encoder_outputs.sh SOURCES OUT
set -u
src=${1:?usage: encoder_outputs.sh SOURCES OUT}
out=${2:?usage: encoder_outputs.sh SOURCES OUT}
rm -rf "$out"; mkdir -p "$out"/{jpeg,tiff,png,webp,bmp,tga,ico,exif}
tmp=$(mktemp -d)
IM=/usr/bin/convert

big=$(find "$src" -path "*gdk-pixbuf*/tests/issue70.jpg" | head -n 1)
mid=$(find "$src" -path "*pillow*/Tests/images/xmp_test.jpg" | head -n 1)
[ -n "$big" ] && [ -n "$mid" ] || { echo "encoder_outputs: the two photos are missing" >&2; exit 1; }

# Base pictures as PPM/PGM at several sizes.
djpeg -ppm "$big" > $tmp/big.ppm
$IM $tmp/big.ppm -resize 6000x4000! $tmp/s6000x4000.ppm
for s in 16x16 256x256 1024x768 1800x1200; do $IM "$mid" -resize ${s}! $tmp/s$s.ppm; done
cp $tmp/big.ppm $tmp/s3120x4208.ppm

# ---- JPEG scan scripts -----------------------------------------------------
mk_scripts() {
  # 21-scan arithmetic-style successive approximation
  { echo "0 1 2: 0 0 0 2;"; echo "0 1 2: 0 0 2 1;"; echo "0 1 2: 0 0 1 0;"
    for c in 0 1 2; do echo "$c: 1 63 0 5;"; done
    for a in 5 4 3 2 1; do l=$((a-1)); for c in 0 1 2; do echo "$c: 1 63 $a $l;"; done; done; } > $tmp/sa21.txt
  { echo "0 1 2: 0 0 0 1;"; echo "0 1 2: 0 0 1 0;"
    for c in 0 1 2; do echo "$c: 1 63 0 5;"; done
    for a in 5 4 3 2 1; do l=$((a-1)); for c in 0 1 2; do echo "$c: 1 63 $a $l;"; done; done; } > $tmp/sa20.txt
  { echo "0 1 2: 0 0 0 0;"; for k in $(seq 1 63); do echo "0: $k $k 0 0;"; done
    echo "1: 1 63 0 0;"; echo "2: 1 63 0 0;"; } > $tmp/coef66.txt
  { echo "0: 0 0 0 0;"; for k in $(seq 1 63); do echo "0: $k $k 0 0;"; done; } > $tmp/grey64.txt
  # ~100 scans: per coefficient first with point transform 1, then refinements
  { echo "0 1 2: 0 0 0 1;"; echo "0 1 2: 0 0 1 0;"
    for k in $(seq 1 63); do echo "0: $k $k 0 1;"; done
    echo "1: 1 63 0 1;"; echo "2: 1 63 0 1;"
    for k in $(seq 1 30); do echo "0: $k $k 1 0;"; done; echo "0: 31 63 1 0;"
    echo "1: 1 63 1 0;"; echo "2: 1 63 1 0;"; } > $tmp/coef100.txt
  { echo "0 1 2: 0 0 0 0;"; echo "0: 1 5 0 0;"; echo "0: 6 63 0 0;"; echo "1: 1 63 0 0;"; echo "2: 1 63 0 0;"; } > $tmp/simple5.txt
  { echo "0: 0 0 0 1;"; echo "0: 0 0 1 0;"; for b in "1 5" "6 14" "15 27" "28 63"; do echo "0: $b 0 2;"; done
    for a in 2 1; do l=$((a-1)); echo "0: 1 63 $a $l;"; done; } > $tmp/greysa.txt
}
mk_scripts
for s in 16x16 256x256 1024x768 1800x1200 3120x4208 6000x4000; do
  p=$tmp/s$s.ppm
  $IM $p pgm:$tmp/g.pgm
  cjpeg -quality 88 $p > $out/jpeg/base_$s.jpg
  cjpeg -quality 88 -progressive $p > $out/jpeg/prog_$s.jpg
  cjpeg -quality 88 -arithmetic $p > $out/jpeg/arith_$s.jpg
  cjpeg -quality 88 -arithmetic -progressive $p > $out/jpeg/arithprog_$s.jpg
  cjpeg -quality 88 -grayscale -progressive $p > $out/jpeg/greyprog_$s.jpg
  for sc in sa21 sa20 coef66 coef100 simple5; do
    cjpeg -quality 88 -scans $tmp/$sc.txt $p > $out/jpeg/${sc}_huff_$s.jpg
    cjpeg -quality 88 -arithmetic -scans $tmp/$sc.txt $p > $out/jpeg/${sc}_arith_$s.jpg
  done
  for sc in grey64 greysa; do
    cjpeg -quality 88 -scans $tmp/$sc.txt $tmp/g.pgm > $out/jpeg/${sc}_huff_$s.jpg
    cjpeg -quality 88 -arithmetic -scans $tmp/$sc.txt $tmp/g.pgm > $out/jpeg/${sc}_arith_$s.jpg
  done
done
for s in 256x256 1800x1200; do
  p=$tmp/s$s.ppm
  cjpeg -quality 95 -sample 1x1 -restart 1 $p > $out/jpeg/restart1_444_$s.jpg
  cjpeg -quality 75 -sample 2x1 -optimize -progressive $p > $out/jpeg/422opt_$s.jpg
  cjpeg -quality 100 -dct float -sample 1x1 $p > $out/jpeg/q100_$s.jpg
  cjpeg -quality 10 -smooth 50 $p > $out/jpeg/q10smooth_$s.jpg
  cjpeg -quality 88 -restart 3B -progressive -arithmetic $p > $out/jpeg/arithrst_$s.jpg
  jpegtran -progressive -copy all $out/jpeg/base_$s.jpg > $out/jpeg/tran_prog_$s.jpg
  jpegtran -arithmetic -copy all $out/jpeg/base_$s.jpg > $out/jpeg/tran_arith_$s.jpg
  $IM $p -colorspace CMYK -quality 90 $out/jpeg/cmyk_$s.jpg
  $IM $p -colorspace CMYK -interlace JPEG -quality 90 $out/jpeg/cmykprog_$s.jpg
  $IM $p -colorspace YCbCr -sampling-factor 4:2:0 -quality 85 $out/jpeg/im420_$s.jpg
  vips copy $p $out/jpeg/vips_$s.jpg[Q=80,interlace,optimize-coding,strip]
  vips copy $p "$out/jpeg/vips_trellis_$s.jpg[Q=80,trellis-quant,overshoot-deringing,optimize-scans]" 2>/dev/null
done

# ---- EXIF orientations ------------------------------------------------------
for o in 1 2 3 4 5 6 7 8; do
  cp $out/jpeg/base_1024x768.jpg $out/exif/o$o.jpg
  exiftool -q -overwrite_original -n -Orientation=$o $out/exif/o$o.jpg
  $IM $tmp/s256x256.ppm -compress lzw $out/exif/o$o.tif
  exiftool -q -overwrite_original -n -IFD0:Orientation=$o $out/exif/o$o.tif
  vips copy $tmp/s256x256.ppm $out/exif/o$o.png
  exiftool -q -overwrite_original -n -Orientation=$o $out/exif/o$o.png 2>/dev/null
done

# ---- TIFF layouts -------------------------------------------------------------
$IM $tmp/s1024x768.ppm $tmp/rgb.tif
$IM $tmp/s1024x768.ppm -alpha set -channel A -fx 'i/w' +channel $tmp/rgba.tif
$IM $tmp/s1024x768.ppm -colorspace Gray $tmp/grey.tif
$IM $tmp/s1024x768.ppm -depth 16 $tmp/rgb16.tif
$IM $tmp/s1024x768.ppm -colors 200 -type Palette $tmp/pal.tif
$IM $tmp/s1024x768.ppm -colorspace CMYK $tmp/cmyk.tif
$IM $tmp/s1024x768.ppm -monochrome -type bilevel -depth 1 $tmp/bilevel.tif
for base in rgb rgba grey rgb16 pal cmyk bilevel; do
  for c in none lzw zip packbits; do
    tiffcp -c $c $tmp/$base.tif $out/tiff/${base}_${c}_strip.tif 2>/dev/null
    tiffcp -c $c -t -w 256 -l 256 $tmp/$base.tif $out/tiff/${base}_${c}_tile256.tif 2>/dev/null
    # tiffcp separates planes of 8-bit samples only
    [ $base = rgb16 ] || tiffcp -c $c -p separate $tmp/$base.tif $out/tiff/${base}_${c}_planar.tif 2>/dev/null
  done
  tiffcp -c zstd -t -w 512 -l 512 $tmp/$base.tif $out/tiff/${base}_zstd_tile512.tif 2>/dev/null
  tiffcp -c lzma -r 1 $tmp/$base.tif $out/tiff/${base}_lzma_rows1.tif 2>/dev/null
  tiffcp -c lzw:2 -8 -B $tmp/$base.tif $out/tiff/${base}_big_be_pred.tif 2>/dev/null
  [ $base = rgb16 ] || tiffcp -c zip -t -w 16 -l 16 -p separate $tmp/$base.tif $out/tiff/${base}_zip_tile16_planar.tif 2>/dev/null
done
tiffcp -c g3 $tmp/bilevel.tif $out/tiff/bilevel_g3.tif; tiffcp -c g4 $tmp/bilevel.tif $out/tiff/bilevel_g4.tif
for base in rgb grey; do
  tiffcp -c jpeg $tmp/$base.tif $out/tiff/${base}_jpeg_strip.tif
  tiffcp -c jpeg -t -w 256 -l 256 $tmp/$base.tif $out/tiff/${base}_jpeg_tile256.tif
  tiffcp -c jpeg:r $tmp/$base.tif $out/tiff/${base}_jpegraw_strip.tif 2>/dev/null
done
tiffcp -c webp $tmp/rgb.tif $out/tiff/rgb_webp.tif 2>/dev/null
for s in 1024x768 3120x4208; do
  p=$tmp/s$s.ppm
  vips tiffsave $p $out/tiff/vips_jpeg_tile_$s.tif --compression jpeg --tile --tile-width 256 --tile-height 256
  vips tiffsave $p $out/tiff/vips_jpeg_tile128_$s.tif --compression jpeg --tile --tile-width 128 --tile-height 128 --Q 90
  vips tiffsave $p $out/tiff/vips_pyramid_$s.tif --compression deflate --tile --pyramid
  vips tiffsave $p $out/tiff/vips_big_$s.tif --compression lzw --predictor horizontal --bigtiff
  vips tiffsave $p $out/tiff/vips_jpeg_strip_$s.tif --compression jpeg
  vips tiffsave $p $out/tiff/vips_tile512_$s.tif --tile --tile-width 512 --tile-height 512
done
vips tiffsave $tmp/s256x256.ppm $out/tiff/thin_tile.tif --tile --tile-width 256 --tile-height 256 --compression jpeg 2>/dev/null
$IM $tmp/s1024x768.ppm -resize 4000x1! $tmp/thin.ppm
tiffcp -c jpeg -t -w 256 -l 256 <($IM $tmp/thin.ppm tif:-) $out/tiff/thin_4000x1_jpegtile.tif 2>/dev/null || \
  { $IM $tmp/thin.ppm $tmp/thin.tif; tiffcp -c jpeg -t -w 256 -l 256 $tmp/thin.tif $out/tiff/thin_4000x1_jpegtile.tif; }
$IM $tmp/thin.ppm $tmp/thin.tif; tiffcp -c zip -t -w 1024 -l 1024 $tmp/thin.tif $out/tiff/thin_4000x1_ziptile1024.tif
$IM $tmp/s1024x768.ppm -colorspace Lab $out/tiff/lab.tif
$IM $tmp/s1024x768.ppm -alpha set -channel A -fx 'i/w' +channel -define tiff:alpha=associated $out/tiff/rgba_assoc.tif
$IM $tmp/s1024x768.ppm -alpha set -channel A -fx 'i/w' +channel -depth 16 $out/tiff/rgba16.tif
tiffcp -p separate $out/tiff/rgba_assoc.tif $out/tiff/rgba_assoc_planar.tif
$IM $tmp/s1024x768.ppm -colorspace Gray -alpha set -channel A -fx 'j/h' +channel $out/tiff/greya.tif
$IM $tmp/s1024x768.ppm -colorspace Gray -alpha set -channel A -fx 'j/h' +channel -depth 16 $out/tiff/greya16.tif
$IM $tmp/s1024x768.ppm -colorspace Gray -define quantum:format=floating-point -depth 32 $out/tiff/greyfloat32.tif
$IM $tmp/s1024x768.ppm -endian MSB $out/tiff/rgb_msb.tif
$IM $tmp/s1024x768.ppm -colorspace YCbCr -compress jpeg $out/tiff/im_ycbcr_jpeg.tif
$IM $tmp/s1024x768.ppm -compress jpeg -quality 80 -interlace plane $out/tiff/im_jpeg_plane.tif 2>/dev/null

# ---- PNG, WEBP, BMP, TGA, ICO -------------------------------------------------------------
p=$tmp/s1024x768.ppm
$IM $p $out/png/rgb.png; $IM $p -interlace PNG $out/png/rgb_interlaced.png
$IM $p -depth 16 $out/png/rgb16.png; $IM $p -depth 16 -interlace PNG $out/png/rgb16_interlaced.png
$IM $p -alpha set -channel A -fx 'i/w' +channel $out/png/rgba.png
$IM $p -alpha set -channel A -fx 'i/w' +channel -depth 16 $out/png/rgba16.png
$IM $p -colorspace Gray $out/png/grey.png; $IM $p -colorspace Gray -depth 16 $out/png/grey16.png
$IM $p -colors 64 PNG8:$out/png/pal.png
$IM $p -transparent "$($IM $p -format '%[pixel:p{10,10}]' info:)" $out/png/rgb_trns.png
$IM $p -depth 16 -transparent "$($IM $p -format '%[pixel:p{10,10}]' info:)" $out/png/rgb16_trns.png
vips copy $tmp/s3120x4208.ppm $out/png/big.png
for q in 10 50 90; do cwebp -quiet -q $q $out/png/rgb.png -o $out/webp/lossy_q$q.webp; done
cwebp -quiet -lossless $out/png/rgba.png -o $out/webp/lossless_rgba.webp
cwebp -quiet -q 80 -alpha_q 50 $out/png/rgba.png -o $out/webp/lossy_rgba.webp
cwebp -quiet -q 80 -metadata all $out/jpeg/base_1800x1200.jpg -o $out/webp/exif.webp 2>/dev/null
vips copy $tmp/s3120x4208.ppm $out/webp/big.webp[Q=80]
for fmt in BMP2 BMP3 BMP; do $IM $p $fmt:$out/bmp/rgb_$fmt.bmp; done
$IM $out/png/rgba.png BMP:$out/bmp/rgba.bmp
$IM $p -colors 200 -compress RLE BMP3:$out/bmp/pal_rle8.bmp
$IM $p -colors 16 -compress RLE BMP3:$out/bmp/pal_rle4.bmp 2>/dev/null
$IM $p -colorspace Gray BMP3:$out/bmp/grey.bmp
$IM $p -monochrome BMP3:$out/bmp/mono.bmp
$IM $p $out/tga/rgb.tga; $IM $p -compress RLE $out/tga/rgb_rle.tga
$IM $out/png/rgba.png $out/tga/rgba.tga; $IM $out/png/rgba.png -compress RLE $out/tga/rgba_rle.tga
$IM $p -colorspace Gray $out/tga/grey.tga; $IM $p -colors 200 -type Palette $out/tga/pal.tga
$IM $out/png/rgba.png -define icon:auto-resize=256,64,48,32,16 $out/ico/multi.ico
$IM $p -resize 256x256! $out/ico/one256.ico
$IM $p -resize 32x32! -colors 16 BMP3:$tmp/i.bmp; $IM $tmp/i.bmp $out/ico/pal32.ico
rm -rf "$tmp"
find "$out" -type f -size 0 -delete
