#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#   ./test.sh              the normal build in build/
#   ./test.sh --sanitize   the same suite with AddressSanitizer and UBSan in build-sanitize/
set -euo pipefail
cd "$(dirname "$0")"

build=build
extra=()
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  extra=(-DTS_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  shift
fi

scripts/deps.sh
cmake -S . -B "$build" -G Ninja "${extra[@]}" >/dev/null
cmake --build "$build" --parallel
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" "$@"
