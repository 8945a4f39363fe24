#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts Zephlo on the given folder.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

fail() { echo "run.sh: $*" >&2; exit 1; }

tools/install-deps.sh || fail "installing the packages failed"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEPHLO_TESTS=OFF >/dev/null \
    || fail "configuring the build failed"
cmake --build build/release --target zephlo || fail "the build failed"

folder=()
if (($# > 0)); then
    folder=("$(realpath -m -- "$1")")
fi
cd "$root"
exec build/release/src/app/zephlo "${folder[@]}"
