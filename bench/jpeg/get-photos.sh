#!/usr/bin/env bash
# Fetches the benchmark photographs into bench/photos/ (ignored by git; never commit them): the JPEG
# wallpapers of Debian's plasma-workspace-wallpapers, 5120x2880 (14.7 megapixels). Two photographs are
# re-encoded with cjpeg at quality 90 in each sampling (-sample 2x2 = 4:2:0, 2x1 = 4:2:2, 1x1 = 4:4:4), so that
# every sampling is measured on the same pictures, and once progressive (cjpeg's default script, which gives
# the same file as jpegtran -progressive of the 4:2:0 one). For the thumbnail benchmark, bench/photos/thumbs/
# holds the largest JPEG of every wallpaper twice: sequential (jpegtran without options, which turns the few
# that are shipped progressive into sequential ones) and progressive (jpegtran -progressive).
# Installs what the benchmarks need besides the build (libjpeg-turbo's tools, vipsthumbnail).
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/install-deps.sh libjpeg-turbo-progs libvips-tools
dir=bench/photos
mkdir -p "$dir"
cd "$dir"
if ! ls plasma-workspace-wallpapers_*.deb >/dev/null 2>&1; then
    apt-get download plasma-workspace-wallpapers
fi
rm -rf extract
dpkg-deb -x plasma-workspace-wallpapers_*.deb extract
walls=extract/usr/share/wallpapers
for name in SafeLanding Volna; do
    djpeg -pnm "$walls/$name/contents/images/5120x2880.jpg" > "$name.ppm"
    cjpeg -quality 90 -sample 2x2 -outfile "$name-420.jpg" "$name.ppm"
    cjpeg -quality 90 -sample 2x1 -outfile "$name-422.jpg" "$name.ppm"
    cjpeg -quality 90 -sample 1x1 -outfile "$name-444.jpg" "$name.ppm"
    cjpeg -quality 90 -sample 2x2 -progressive -outfile "$name-420-progressive.jpg" "$name.ppm"
    rm "$name.ppm"
done
rm -rf thumbs
mkdir thumbs
for images in "$walls"/*/contents/images; do
    name=$(basename "$(dirname "$(dirname "$images")")")
    largest=$(find "$images" -name '*.jpg' -printf '%f\n' |
        awk -Fx '{ split($2, h, "."); print $1 * h[1], $0 }' | sort -n | tail -1 | cut -d' ' -f2)
    [[ -n "$largest" ]] || continue
    jpegtran -copy all -outfile "thumbs/$name.jpg" "$images/$largest"
    jpegtran -progressive -copy all -outfile "thumbs/$name-progressive.jpg" "$images/$largest"
done
ls -l ./*.jpg thumbs/
