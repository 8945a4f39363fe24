#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test with CTest.
set -euo pipefail
cd "$(dirname "$0")"

fail() { echo "test.sh: $*" >&2; exit 1; }

tools/install-deps.sh || fail "installing the packages failed"
# Built as ./run.sh builds the program (Release), so that what is tested is what runs.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEPHLO_TESTS=ON -DZEPHLO_FUZZ=ON -DZEPHLO_BENCH=ON >/dev/null \
    || fail "configuring the build failed"
cmake --build build/test || fail "the build failed"
tools/check-package.sh build/test || fail "the Debian package check failed"
cd build/test
ctest --output-on-failure -j "$(nproc)" "$@"
