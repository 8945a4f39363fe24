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

# Keywords other programs write that a separator-joined list would misread: one hyphen, our separator
# string, a comma, leading blanks, texts JSON would take for numbers or Booleans. On the command line, since
# an argument file trims its lines.
cp "$out/plain.jpg" "$out/odd-keywords.jpg"
et -charset IPTC=utf8 -CodedCharacterSet=UTF8 -keywords=- '-keywords=a*!separator!*b' '-keywords=Smith, John' \
    '-keywords= lead' -keywords=2024 -keywords=1.50 -keywords=True -keywords=null "$out/odd-keywords.jpg"

# One keyword only, and one that looks like a number (ExifTool prints a lone item without a list).
cp "$out/plain.jpg" "$out/single-keyword.jpg"
et -charset IPTC=utf8 -CodedCharacterSet=UTF8 -keywords=007 "$out/single-keyword.jpg"

# Pairs of keywords that differ in letter case only (one keyword) or in width, kana kind or an invisible
# character (two keywords each).
cp "$out/plain.jpg" "$out/keyword-pairs.jpg"
et -charset IPTC=utf8 -CodedCharacterSet=UTF8 -keywords=Paris -keywords=paris -keywords=ねこ -keywords=ネコ \
    -keywords=ABC -keywords=ＡＢＣ -keywords=ab -keywords=$'a\u200bb' "$out/keyword-pairs.jpg"

# Legacy text: Windows Latin-1 bytes without a coded-character-set record, as older programs wrote them,
# in keywords and in fields we never edit.
cp "$out/plain.jpg" "$out/latin1.jpg"
et -charset IPTC=latin1 -keywords=café -keywords=Paris '-By-line=José café' '-Caption-Abstract=Ñandú € café' \
    '-City=Zürich' "$out/latin1.jpg"

# The same text under a record that designates ISO 8859-1 (ESC - A) rather than UTF-8.
cp "$out/plain.jpg" "$out/latin1-declared.jpg"
et -charset IPTC=latin1 '-CodedCharacterSet=ESC - A' -keywords=café -keywords=ñandú '-By-line=José café' \
    '-Caption-Abstract=Ñandú € café' "$out/latin1-declared.jpg"

# A damaged JPEG: the start of a valid one, cut off inside its header segments (ExifTool does not look
# into the image data, so a file cut there would still be written).
head -c 120 "$out/plain.jpg" > "$out/damaged.jpg"

ls -l "$out"
