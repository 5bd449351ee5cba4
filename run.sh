#!/usr/bin/env bash
# Installs what is missing, builds, makes the demo data root and opens the program on it.
set -euo pipefail
cd "$(dirname "$0")"

scripts/deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --parallel
demo="$PWD/build/demo-root"
build/bin/sampledata --out "$demo"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  echo "No display found; to run it on a virtual one: xvfb-run -a build/bin/turfscan --root \"$demo\""
  exit 0
fi
exec build/bin/turfscan --root "$demo"
