#!/usr/bin/env bash
# Makes the JPEG fixtures of the decoder tests in tests/data/jpeg/. Run by hand; the results are committed,
# so the tests do not need these tools. Needs cjpeg and jpegtran (libjpeg-turbo-progs), ImageMagick's convert,
# exiftool and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
out=tests/data/jpeg
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"

# A small photograph with colour detail, at the sizes the tests need.
convert rose: -resize '100x75!' "$tmp/photo.ppm"
convert rose: -resize '17x9!' "$tmp/odd.ppm"
convert -size 1x1 xc:'#c08040' "$tmp/one.ppm"
convert rose: -resize '48x48!' -colorspace Gray "$tmp/thumb.ppm"

cj() { cjpeg -dct int "$@"; }

# Samplings (cjpeg -sample gives the factors of Y; chroma is 1x1).
cj -quality 90 -sample 1x1 -outfile "$out/s444.jpg" "$tmp/photo.ppm"
cj -quality 90 -sample 2x1 -outfile "$out/s422.jpg" "$tmp/photo.ppm"
cj -quality 90 -sample 1x2 -outfile "$out/s440.jpg" "$tmp/photo.ppm"
cj -quality 90 -sample 2x2 -outfile "$out/s420.jpg" "$tmp/photo.ppm"
cj -quality 90 -grayscale -outfile "$out/grey.jpg" "$tmp/photo.ppm"
cj -quality 90 -grayscale -sample 2x2 -outfile "$out/grey-factors2x2.jpg" "$tmp/photo.ppm"
# The same images with a restart marker every 4 MCUs.
cj -quality 90 -sample 2x2 -restart 4B -outfile "$out/s420-restart4.jpg" "$tmp/photo.ppm"
cj -quality 90 -sample 1x1 -restart 4B -outfile "$out/s444-restart4.jpg" "$tmp/photo.ppm"
cj -quality 90 -grayscale -restart 4B -outfile "$out/grey-restart4.jpg" "$tmp/photo.ppm"
# Optimized Huffman tables.
cj -quality 90 -sample 2x2 -optimize -outfile "$out/s420-optimized.jpg" "$tmp/photo.ppm"
# Qualities.
for q in 10 25 50 75 95 100; do
    cj -quality $q -sample 1x1 -outfile "$out/s444-q$q.jpg" "$tmp/photo.ppm"
    cj -quality $q -sample 2x2 -outfile "$out/s420-q$q.jpg" "$tmp/photo.ppm"
done
# Odd sizes.
cj -quality 90 -sample 2x2 -outfile "$out/s420-1x1.jpg" "$tmp/one.ppm"
cj -quality 90 -sample 2x2 -outfile "$out/s420-17x9.jpg" "$tmp/odd.ppm"
cj -quality 90 -sample 1x1 -outfile "$out/s444-17x9.jpg" "$tmp/odd.ppm"
# Made by ImageMagick rather than cjpeg (other table layout and segments).
convert "$tmp/photo.ppm" -quality 85 -sampling-factor 4:2:0 "$out/magick-420.jpg"
convert "$tmp/photo.ppm" -quality 85 -sampling-factor 4:4:4 "$out/magick-444.jpg"
# An EXIF file with an embedded thumbnail (its own SOI and EOI sit inside APP1).
cj -quality 75 -outfile "$tmp/thumb.jpg" "$tmp/thumb.ppm"
cp "$out/s420.jpg" "$out/exif-thumbnail.jpg"
exiftool -q -overwrite_original '-ThumbnailImage<='"$tmp/thumb.jpg" -Make=Zephlo -Model=Fixture \
    "$out/exif-thumbnail.jpg"
# Precision 12: the 4:4:4 image with every quantisation value multiplied by 16 in 16-bit tables, which
# makes the 12-bit image exactly the 8-bit image times 16.
python3 - "$out/s444.jpg" "$out/precision12.jpg" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
out = bytearray(data[:2])
i = 2
while True:
    assert data[i] == 0xFF
    marker = data[i + 1]
    length = (data[i + 2] << 8) | data[i + 3]
    body = data[i + 4:i + 2 + length]
    if marker == 0xDB:
        new = bytearray()
        j = 0
        while j < len(body):
            table = body[j] & 3
            values = body[j + 1:j + 65]
            new.append(0x10 | table)
            for v in values:
                new += (v * 16).to_bytes(2, 'big')
            j += 65
        body = bytes(new)
    elif marker in (0xC0, 0xC1):
        body = bytes([12]) + body[1:]
    out += bytes([0xFF, marker]) + (len(body) + 2).to_bytes(2, 'big') + body
    i += 2 + length
    if marker == 0xDA:
        out += data[i:]
        break
open(sys.argv[2], 'wb').write(out)
PY
# Progressive files: cjpeg's default script (spectral selection and successive approximation), jpegtran's
# lossless conversion of sequential files (the same coefficients, so the same pixels), a script with spectral
# selection only, restart intervals, other samplings, grey.
cj -quality 90 -progressive -outfile "$out/progressive.jpg" "$tmp/photo.ppm"
cj -quality 90 -sample 1x1 -progressive -outfile "$out/progressive-444.jpg" "$tmp/photo.ppm"
cj -quality 90 -grayscale -progressive -outfile "$out/progressive-grey.jpg" "$tmp/photo.ppm"
cj -quality 90 -progressive -restart 3B -outfile "$out/progressive-restart3.jpg" "$tmp/photo.ppm"
cj -quality 90 -sample 4x1 -progressive -outfile "$out/progressive-411.jpg" "$tmp/photo.ppm"
cj -quality 90 -progressive -outfile "$out/progressive-17x9.jpg" "$tmp/odd.ppm"
jpegtran -progressive -outfile "$out/jpegtran-420.jpg" "$out/s420.jpg"
# The photograph beside the program (640 x 480), progressive: thumbnails decoded at a reduced size.
jpegtran -progressive -outfile "$out/sample-progressive.jpg" data/Sample.jpg
jpegtran -progressive -outfile "$out/jpegtran-444.jpg" "$out/s444.jpg"
jpegtran -progressive -outfile "$out/jpegtran-grey.jpg" "$out/grey.jpg"
jpegtran -progressive -restart 2B -outfile "$out/jpegtran-420-restart2.jpg" "$out/s420.jpg"
cat > "$tmp/spectral.txt" <<'SCANS'
0 1 2: 0 0 0 0;
0: 1 5 0 0;
0: 6 63 0 0;
1: 1 63 0 0;
2: 1 63 0 0;
SCANS
cj -quality 90 -scans "$tmp/spectral.txt" -outfile "$out/progressive-spectral.jpg" "$tmp/photo.ppm"
jpegtran -scans "$tmp/spectral.txt" -outfile "$out/jpegtran-spectral-420.jpg" "$out/s420.jpg"
# Sequential files in several scans (luminance alone, then both chroma components interleaved; each alone).
cat > "$tmp/sequential.txt" <<'SCANS'
0: 0 63 0 0;
1 2: 0 63 0 0;
SCANS
cat > "$tmp/separate.txt" <<'SCANS'
2: 0 63 0 0;
0: 0 63 0 0;
1: 0 63 0 0;
SCANS
jpegtran -scans "$tmp/sequential.txt" -outfile "$out/multiscan-420.jpg" "$out/s420.jpg"
jpegtran -scans "$tmp/separate.txt" -outfile "$out/multiscan-444.jpg" "$out/s444.jpg"
# Samplings beyond ratios 1 and 2.
cj -quality 90 -sample 4x1 -outfile "$out/s411.jpg" "$tmp/photo.ppm"
cj -quality 90 -sample 4x2 -outfile "$out/s410.jpg" "$tmp/photo.ppm"
cj -quality 90 -sample 3x1 -outfile "$out/s311.jpg" "$tmp/photo.ppm"
cj -quality 90 -sample 1x4 -outfile "$out/s14.jpg" "$tmp/photo.ppm"
cj -quality 90 -sample 4x1 -outfile "$out/s411-17x9.jpg" "$tmp/odd.ppm"
# Other colours: ImageMagick's CMYK (Adobe, inverted, transform 0), cjpeg's RGB (Adobe transform 0).
convert "$tmp/photo.ppm" -colorspace CMYK -quality 90 "$out/cmyk.jpg"
cj -quality 90 -rgb -outfile "$out/rgb.jpg" "$tmp/photo.ppm"
cj -quality 90 -rgb -progressive -outfile "$out/rgb-progressive.jpg" "$tmp/photo.ppm"
# Kinds the decoder refuses.
cj -quality 90 -arithmetic -outfile "$out/arithmetic.jpg" "$tmp/photo.ppm"
ls -l "$out"
