#!/usr/bin/env bash
# Installs the Debian packages the project needs, and only those that are missing.
# Usage: tools/install-deps.sh [extra-package ...]
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libimage-exiftool-perl   # ExifTool: reads and writes the keywords
    exiv2                    # a second reader of what the tests wrote
    libjpeg62-turbo-dev      # libjpeg-turbo: its encoder stores the thumbnails; the reference decoder of tests
    libicu-dev               # the collation of keywords and paths
    fonts-dejavu-core        # a font for the offscreen platform in tests
    python3                  # the include-order check
    clang-format             # the formatting check
    dpkg-dev lintian         # the Debian package: its library dependencies, and its check
    desktop-file-utils appstream  # validating the desktop entry and the AppStream metadata
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=()
if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null; then
        echo "error: packages missing (${missing[*]}) and not root without sudo; install them and retry." >&2
        exit 1
    fi
    SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
if ! "${SUDO[@]}" apt-get update -qq; then
    echo "error: apt-get update failed; check the network or the package sources." >&2
    exit 1
fi
if ! "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
    echo "error: could not install: ${missing[*]}" >&2
    exit 1
fi
