#!/usr/bin/env bash
# Checks every C++ file of the tree against .clang-format; names the files that differ. With --fix,
# formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(--dry-run --Werror)
if [[ "${1:-}" == "--fix" ]]; then
    mode=(-i)
fi
mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'src/*.inc' 'tests/*.cpp' 'tests/*.h' \
    'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
clang-format "${mode[@]}" "${files[@]}"
echo "check-format: ${#files[@]} files checked"
