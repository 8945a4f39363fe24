#!/usr/bin/env bash
# Builds the JPEG fuzz target with clang and libFuzzer and runs it on a working copy of the corpus.
# Usage: fuzz/run-jpeg-fuzzer.sh [libFuzzer options], e.g. -max_total_time=1800 -jobs=1
# Crashes land in fuzz/corpus-work/ as crash-*; copy them into fuzz/corpus/jpeg/ and add a regression test.
set -euo pipefail
cd "$(dirname "$0")/.."
work=fuzz/corpus-work
mkdir -p "$work/jpeg" "$work/bin"
src=src/imaging/jpeg
flags=(-std=c++20 -O2 -g -DFUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -Isrc)
clang++ "${flags[@]}" -c "$src/JpegScanAvx2.cpp" -mavx2 -mfma -mbmi2 -ffp-contract=fast -o "$work/bin/avx2.o"
clang++ "${flags[@]}" fuzz/fuzz_jpeg.cpp "$src/JpegDecoder.cpp" "$src/JpegMarkers.cpp" "$src/JpegHuffman.cpp" \
    "$src/JpegScanPortable.cpp" "$work/bin/avx2.o" \
    -o "$work/bin/fuzz_jpeg"
exec "$work/bin/fuzz_jpeg" -dict=fuzz/jpeg.dict \
    -artifact_prefix="$work/" "$work/jpeg" fuzz/corpus/jpeg "$@"
