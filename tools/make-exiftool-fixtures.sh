#!/usr/bin/env bash
# Makes the small JPEG files the ExifTool bridge tests run on (tests/data/exiftool/).
# Needs ImageMagick (convert), cjpeg (libjpeg-turbo-progs) and exiftool (libimage-exiftool-perl).
# The results are committed; run this again only to change them.
set -euo pipefail
cd "$(dirname "$0")/.."
out=tests/data/exiftool
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A 32 x 24 picture, plain baseline JPEG without any metadata.
convert -size 32x24 gradient:orange-navy ppm:"$tmp/base.ppm"
cjpeg -quality 80 -optimize "$tmp/base.ppm" > "$out/plain.jpg"

et() { exiftool -q -overwrite_original "$@"; }

# EXIF orientations: 1 upright, 3 upside down, 6 and 8 turned a quarter.
for o in 1 3 6 8; do
    cp "$out/plain.jpg" "$out/orient$o.jpg"
    et -n -Orientation=$o "$out/orient$o.jpg"
done

# Keywords stored as UTF-8 together with the record that declares it.
cp "$out/plain.jpg" "$out/charset.jpg"
et -charset IPTC=utf8 -CodedCharacterSet=UTF8 -keywords=Paris -keywords=été "$out/charset.jpg"

# Keywords but no coded-character-set record.
cp "$out/plain.jpg" "$out/nocharset.jpg"
et -keywords=Alpha -keywords=Beta "$out/nocharset.jpg"

# A keyword that holds a line break (another program may write one); ExifTool quotes it in CSV.
cp "$out/plain.jpg" "$out/linebreak-keyword.jpg"
printf '%s\n' '-charset' 'IPTC=utf8' '-CodedCharacterSet=UTF8' '#[CSTR]-keywords=first line\nsecond line' \
    '-keywords=Other' > "$tmp/args"
et -@ "$tmp/args" "$out/linebreak-keyword.jpg"

# A damaged JPEG: the start of a valid one, cut off inside its header segments (ExifTool does not look
# into the image data, so a file cut there would still be written).
head -c 120 "$out/plain.jpg" > "$out/damaged.jpg"

ls -l "$out"
