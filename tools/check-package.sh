#!/usr/bin/env bash
# Makes the Debian package with CPack and checks it: lintian finds no error; unpacked into a scratch
# folder, the files lie where an installation puts them, the unpacked program answers --version,
# and the desktop entry and the AppStream metadata validate.
# Usage: tools/check-package.sh [BUILD_DIR]
#   BUILD_DIR: a configured and built build folder (./test.sh passes its own). Without it, a release
#   build in build/package is configured and built here.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() { echo "check-package.sh: $*" >&2; exit 1; }

app_id=com.brenmoor.zephlo
if (($# > 0)); then
    build=$1
else
    build=build/package
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEPHLO_TESTS=OFF >/dev/null \
        || fail "configuring the build failed"
    cmake --build "$build" --target zephlo || fail "the build failed"
fi
[[ -f $build/CPackConfig.cmake ]] || fail "$build is not a configured build folder"

rm -f "$build"/zephlo_*.deb
(cd "$build" && cpack -G DEB >/dev/null) || fail "cpack failed"
debs=("$build"/zephlo_*.deb)
[[ -f ${debs[0]} && ${#debs[@]} -eq 1 ]] || fail "cpack made no single zephlo_*.deb"
deb=${debs[0]}
echo "Package: $deb"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
dpkg-deb -x "$deb" "$root" || fail "cannot unpack $deb"

# Where the Filesystem Hierarchy Standard puts things, and nothing anywhere else.
expected=(
    usr/bin/zephlo
    usr/share/zephlo/Sample.jpg
    usr/share/applications/$app_id.desktop
    usr/share/icons/hicolor/scalable/apps/$app_id.svg
    usr/share/metainfo/$app_id.metainfo.xml
    usr/share/man/man1/zephlo.1.gz
    usr/share/doc/zephlo/copyright
    usr/share/doc/zephlo/changelog.gz
    usr/share/doc/zephlo/README.md
)
for f in "${expected[@]}"; do
    [[ -f $root/$f ]] || fail "missing from the package: /$f"
done
[[ -x $root/usr/bin/zephlo ]] || fail "/usr/bin/zephlo is not executable"
unexpected=$(cd "$root" && find . -type f | sed 's|^\./||' | sort | grep -vxF -f <(printf '%s\n' "${expected[@]}") || true)
[[ -z $unexpected ]] || fail "unexpected files in the package: $unexpected"
# The program finds its data through the relative path bin/ -> share/zephlo/.
[[ -f $root/usr/bin/../share/zephlo/Sample.jpg ]] || fail "the sample photograph is not in share/zephlo/ beside bin/"

# Dependencies: the Qt runtime (from the binary's links), its platform plugins, and ExifTool.
depends=$(dpkg-deb -f "$deb" Depends)
for d in libimage-exiftool-perl qt6-qpa-plugins libqt6core6 libqt6gui6 libqt6widgets6; do
    grep -Eq "(^|, )$d( |,|$)" <<<"$depends" || fail "Depends lacks $d: $depends"
done

# The unpacked program answers without a display and without touching the user's settings.
version=$(dpkg-deb -f "$deb" Version)
home=$scratch/home
mkdir -m 700 "$home"
answer=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$home" XDG_CONFIG_HOME="$home/config" \
    XDG_RUNTIME_DIR="$home" "$root/usr/bin/zephlo" --version) || fail "the unpacked zephlo --version failed"
[[ $answer == "Zephlo $version" ]] || fail "the unpacked zephlo --version said '$answer', not 'Zephlo $version'"
[[ ! -e $home/config ]] || fail "zephlo --version created a settings folder"
echo "Unpacked program: $answer"

entry=$root/usr/share/applications/$app_id.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the desktop entry"
grep -qxF 'Exec="/usr/bin/zephlo" %f' "$entry" || fail "the entry does not start /usr/bin/zephlo: $(grep ^Exec= "$entry")"
grep -qx 'Categories=Graphics;Photography;' "$entry" || fail "the entry's categories are not Graphics and Photography"
grep -qx 'MimeType=image/jpeg;inode/directory;' "$entry" || fail "the entry does not open JPEG files and folders"
grep -qx "Icon=$app_id" "$entry" || fail "the entry does not name the installed icon"
# Installed elsewhere, the entry names that place, quoted so that no character of the path acts as
# a field code, a quote or a shell character.
odd_prefix="$scratch/odd \"dir\" \$HOME \`id\` 50%"
cmake --install "$build" --prefix "$odd_prefix" >/dev/null || fail "cmake --install into '$odd_prefix' failed"
odd_entry="$odd_prefix/share/applications/$app_id.desktop"
want="Exec=\"${scratch//\\/\\\\\\\\}/odd \\\\\"dir\\\\\" \\\\\$HOME \\\\\`id\\\\\` 50%%/bin/zephlo\" %f"
got=$(grep '^Exec=' "$odd_entry")
[[ $got == "$want" ]] || fail "odd prefix: the entry says $got, not $want"
desktop-file-validate "$odd_entry" || fail "desktop-file-validate rejects the entry of the odd prefix"
echo "Desktop entry: valid"

# --no-net: the check must not depend on the homepage being reachable from the build machine.
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" \
    || fail "appstreamcli rejects the AppStream metadata"

lintian --fail-on error "$deb" 2> >(grep -v 'running with root privileges' >&2) \
    || fail "lintian reports errors"
echo "lintian: no errors"
echo "Package check passed."
