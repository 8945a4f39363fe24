#!/usr/bin/env bash
# Makes the small JPEG files the ExifTool bridge tests run on (tests/data/exiftool/).
# Needs ImageMagick (convert), cjpeg (libjpeg-turbo-progs), exiftool (libimage-exiftool-perl) and python3.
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

# An XMP orientation beside the EXIF one, that disagrees: ExifTool shows EXIF's.
cp "$out/orient6.jpg" "$out/orient6-xmp3.jpg"
et -api Compact=NoPadding,NoIndent -n -XMP-tiff:Orientation=3 "$out/orient6-xmp3.jpg"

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

# IPTC and XMP that disagree (IPTC "cups", XMP "Close-up" and "Colors"): without an IPTC digest, with one
# that no longer matches the IPTC (a program that knows no XMP changed it since), and with a current one.
cp "$out/plain.jpg" "$out/differ-nodigest.jpg"
et -api Compact=NoPadding,NoIndent -charset IPTC=utf8 -CodedCharacterSet=UTF8 -keywords=cups \
    -XMP-dc:Subject=Close-up -XMP-dc:Subject=Colors "$out/differ-nodigest.jpg"
cp "$out/differ-nodigest.jpg" "$out/differ-stale.jpg"
et -Photoshop:IPTCDigest=0123456789abcdef0123456789abcdef "$out/differ-stale.jpg"
cp "$out/differ-nodigest.jpg" "$out/differ-current.jpg"
et -Photoshop:IPTCDigest=new "$out/differ-current.jpg"

# Two IPTC records, as some programs leave them: a second APP13 segment after the first (the Latin-1 record
# of latin1.jpg, then the UTF-8 one of charset.jpg), and the IPTC resources of two files in one APP13
# segment. ExifTool writes neither, so the segments of ExifTool-made files are put together here.
cp "$out/plain.jpg" "$tmp/cups.jpg"
et -charset IPTC=utf8 -CodedCharacterSet=UTF8 -keywords=cups -keywords=tea "$tmp/cups.jpg"
cp "$out/plain.jpg" "$tmp/saucer.jpg"
et -charset IPTC=utf8 -CodedCharacterSet=UTF8 -keywords=saucer -keywords=tea -keywords=Cups "$tmp/saucer.jpg"
python3 - "$out" "$tmp" <<'PYTHON'
import struct
import sys

out, tmp = sys.argv[1], sys.argv[2]
HEADER = b"Photoshop 3.0\0"


def app13(path):
    """The file's bytes and the start and end of its APP13 segment."""
    data = open(path, "rb").read()
    at = 2
    while data[at + 1] != 0xDA:
        end = at + 2 + struct.unpack(">H", data[at + 2:at + 4])[0]
        if data[at + 1] == 0xED:
            return data, at, end
        at = end
    raise SystemExit(path + ": no APP13 segment")


def segment(payload):
    return b"\xff\xed" + struct.pack(">H", len(payload) + 2) + payload


first, start, end = app13(out + "/latin1.jpg")
second, start2, end2 = app13(out + "/charset.jpg")
open(out + "/iptc-two-segments.jpg", "wb").write(first[:end] + second[start2:end2] + first[end:])

first, start, end = app13(tmp + "/cups.jpg")
second, start2, end2 = app13(tmp + "/saucer.jpg")
resources = second[start2 + 4:end2]
assert first[start + 4:].startswith(HEADER) and resources.startswith(HEADER)
joined = segment(first[start + 4:end] + resources[len(HEADER):])
open(out + "/iptc-two-resources.jpg", "wb").write(first[:start] + joined + first[end:])
PYTHON

# A damaged JPEG: the start of a valid one, cut off inside its header segments (ExifTool does not look
# into the image data, so a file cut there would still be written).
head -c 120 "$out/plain.jpg" > "$out/damaged.jpg"

# Files other programs leave: IPTC and XMP with the same keywords and a current digest, plus other fields,
# and an XMP packet with one small flaw, put in by hand (ExifTool would write it correctly).
#   xmp-flaw-uri        a namespace URI written without its last slash (repaired while writing)
#   xmp-flaw-emptylist  an empty dc:creator list (dropped while writing)
#   xmp-flaw-boolean    a Boolean in lower case (kept)
#   xmp-flaw-duplicate  a property given twice (ExifTool leaves XMP alone but writes IPTC)
#   xmp-flaw-unclosed   an element never closed (ExifTool writes XMP without it)
xmp_packet() {
    printf '%s' "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
    printf '%s' "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
    printf '%s' "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'"
    printf '%s' " xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' xmlns:xmp='http://ns.adobe.com/xap/1.0/'"
    printf '%s' " xmlns:xmpRights='http://ns.adobe.com/xap/1.0/rights/' $1>"
    printf '%s' "<dc:subject><rdf:Bag><rdf:li>alpha</rdf:li><rdf:li>beta</rdf:li></rdf:Bag></dc:subject>"
    printf '%s' "<photoshop:City>Oslo</photoshop:City>$2</rdf:Description></rdf:RDF></x:xmpmeta>"
    printf '%s' "<?xpacket end='w'?>"
}
# Puts the packet (standard input) into a JPEG's first XMP segment, after its APP0.
inject_xmp() {
    python3 -c '
import struct, sys
src, dst = sys.argv[1], sys.argv[2]
data = open(src, "rb").read()
payload = b"http://ns.adobe.com/xap/1.0/\x00" + sys.stdin.buffer.read()
segment = b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload
app0 = 2 + 2 + struct.unpack(">H", data[4:6])[0] if data[2:4] == b"\xff\xe0" else 2
open(dst, "wb").write(data[:app0] + segment + data[app0:])
' "$1" "$2"
}
# The packet goes in last: ExifTool would repair it.
flawed() {
    cp "$out/plain.jpg" "$tmp/iptc.jpg"
    et -charset IPTC=utf8 -CodedCharacterSet=UTF8 -keywords=alpha -keywords=beta -IPTC:City=Oslo -Artist=Ann \
        -Photoshop:IPTCDigest=new "$tmp/iptc.jpg"
    xmp_packet "$2" "$3" | inject_xmp "$tmp/iptc.jpg" "$out/$1.jpg"
}
flawed xmp-flaw-uri "xmlns:MicrosoftPhoto='http://ns.microsoft.com/photo/1.0'" \
    "<MicrosoftPhoto:Rating>50</MicrosoftPhoto:Rating>"
flawed xmp-flaw-emptylist "" "<dc:creator><rdf:Seq/></dc:creator><xmp:Rating>3</xmp:Rating>"
flawed xmp-flaw-boolean "" "<xmpRights:Marked>true</xmpRights:Marked>"
flawed xmp-flaw-duplicate "" "<xmp:Rating>3</xmp:Rating><xmp:Rating>4</xmp:Rating>"
flawed xmp-flaw-unclosed "" "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Sea</rdf:Alt></dc:title>"

# IPTC and XMP that disagree: no digest (nothing tells which is newer), a stale digest (a program that
# knows no XMP changed IPTC since), a current one (XMP was changed since).
cp "$out/plain.jpg" "$out/disagree-nodigest.jpg"
et -charset IPTC=utf8 -CodedCharacterSet=UTF8 -keywords=cups -XMP-dc:Subject=Close-up -XMP-dc:Subject=Colors \
    -IPTC:City=Oslo "$out/disagree-nodigest.jpg"
cp "$out/plain.jpg" "$out/disagree-stale.jpg"
et -charset IPTC=utf8 -CodedCharacterSet=UTF8 -keywords=cups -keywords=plates -XMP-dc:Subject=cups \
    -XMP-dc:Subject=Colors -Photoshop:IPTCDigest=0123456789abcdef0123456789abcdef "$out/disagree-stale.jpg"
cp "$out/plain.jpg" "$out/disagree-current.jpg"
et -charset IPTC=utf8 -CodedCharacterSet=UTF8 -keywords=cups -XMP-dc:Subject=cups -Photoshop:IPTCDigest=new \
    "$out/disagree-current.jpg"
et -XMP-dc:Subject=Colors "$out/disagree-current.jpg"

ls -l "$out"
