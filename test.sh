#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test with CTest:
#   1. the program as ./run.sh builds it (Release), with the tests, benchmarks and fuzz replays;
#   2. the floors below the user interface and their tests in Debug under AddressSanitizer and
#      UndefinedBehaviorSanitizer;
#   3. the tests of the threaded code (ExifTool queue, write ledger, thumbnail workers, keyword writes,
#      folder listing) under ThreadSanitizer;
#   4. the formatting check.
# ZEPHLO_WERROR=ON (set by CI) makes compiler warnings errors. Arguments go to the first CTest run.
set -euo pipefail
cd "$(dirname "$0")"

fail() { echo "test.sh: $*" >&2; exit 1; }

tools/install-deps.sh || fail "installing the packages failed"

common=(-G Ninja -DZEPHLO_WERROR="${ZEPHLO_WERROR:-OFF}")
if command -v ccache >/dev/null; then
    common+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
jobs=$(nproc)

# 1. Built as ./run.sh builds the program (Release), so that what is tested is what runs.
cmake -S . -B build/test "${common[@]}" -DCMAKE_BUILD_TYPE=Release -DZEPHLO_TESTS=ON -DZEPHLO_FUZZ=ON \
    -DZEPHLO_BENCH=ON >/dev/null || fail "configuring the build failed"
cmake --build build/test || fail "the build failed"
tools/check-package.sh build/test || fail "the Debian package check failed"
(cd build/test && ctest --output-on-failure -j "$jobs" "$@") || fail "tests failed"

# 2. AddressSanitizer and UndefinedBehaviorSanitizer over the floors below the user interface.
cmake -S . -B build/asan "${common[@]}" -DCMAKE_BUILD_TYPE=Debug -DZEPHLO_SANITIZE=address -DZEPHLO_UI=OFF \
    -DZEPHLO_TESTS=ON >/dev/null || fail "configuring the AddressSanitizer build failed"
cmake --build build/asan || fail "the AddressSanitizer build failed"
(cd build/asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j "$jobs") \
    || fail "tests failed under AddressSanitizer"

# 3. ThreadSanitizer over the tests of the threaded code.
threaded=(tst_exiftoolrunner tst_writeledger tst_writekeywords test_thumbcache test_thumbload tst_livefolder tst_folderload)
cmake -S . -B build/tsan "${common[@]}" -DCMAKE_BUILD_TYPE=Debug -DZEPHLO_SANITIZE=thread -DZEPHLO_UI=OFF \
    -DZEPHLO_TESTS=ON >/dev/null || fail "configuring the ThreadSanitizer build failed"
cmake --build build/tsan --target "${threaded[@]}" || fail "the ThreadSanitizer build failed"
pattern="^($(IFS='|'; echo "${threaded[*]}"))\$"
(cd build/tsan && TSAN_OPTIONS="halt_on_error=1 die_after_fork=0 second_deadlock_stack=1 suppressions=$PWD/../../tools/tsan.supp" \
    ctest --output-on-failure -j "$jobs" -R "$pattern") || fail "tests failed under ThreadSanitizer"

# 4. Formatting (tools/check-format.sh --fix formats the tree).
tools/check-format.sh || fail "files are not formatted as .clang-format says"
