#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the demo and the screenshots need.
# Packages already present are skipped, so a second run does nothing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev
  libarchive-dev jlha-utils lhasa
  libsqlite3-dev libcsv-dev
  fonts-ipafont-mincho fonts-ipafont-gothic
  xvfb xauth imagemagick poppler-utils
  desktop-file-utils appstream
)
if [ "${TS_WITH_CLANG:-0}" = 1 ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# lhasa (only the import benchmark's reference) also offers itself as `lha`, but it cannot make
# archives: the tests make theirs with jlha's `lha a`, so the `lha` link stays on jlha.
if [ "$(readlink -f /usr/bin/lha)" != /usr/bin/jlha ]; then
  $sudo update-alternatives --set lha /usr/bin/jlha
fi
