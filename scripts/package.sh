#!/usr/bin/env bash
# Builds the Debian package in one command: build-package/turfscan_<version>_<arch>.deb, with its
# dependencies computed from the binaries (dpkg-shlibdeps), then checks it with lintian when present.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
missing=()
for p in dpkg-dev file; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build=build-package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" --parallel "${TS_JOBS:-4}"
(cd "$build" && rm -f turfscan_*.deb && cpack -G DEB)
deb=$(ls "$build"/turfscan_*.deb)
if command -v lintian >/dev/null; then
  lintian --info "$deb" || true
fi
echo "Package: $deb   (install it with: sudo apt install ./$deb)"
