#!/usr/bin/env bash
# Installs what is missing, builds, makes the demo data root when there is none and opens the
# program on it. The demo root is kept from run to run, with the days imported into it and the
# files put there; ./run.sh --fresh-demo writes it anew.
set -euo pipefail
cd "$(dirname "$0")"

fresh=0
for arg in "$@"; do
  case "$arg" in
    --fresh-demo) fresh=1 ;;
    *) echo "usage: ./run.sh [--fresh-demo]" >&2; exit 2 ;;
  esac
done

scripts/deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --parallel
demo="$PWD/build/demo-root"
if [ "$fresh" = 1 ] || [ ! -d "$demo" ] || [ -z "$(ls -A "$demo")" ]; then
  build/bin/sampledata --out "$demo"
else
  echo "Keeping the demo data root $demo (./run.sh --fresh-demo writes it anew)"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  echo "No display found; to run it on a virtual one: xvfb-run -a build/bin/turfscan --root \"$demo\""
  exit 0
fi
exec build/bin/turfscan --root "$demo"
