#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the demo and the screenshots need.
# Packages already present are skipped, so a second run does nothing.
# scripts/deps.sh --package installs only what a package build needs (scripts/package.sh), and
# --package-checks adds the tools that check the package (lintian, hardening-check).
set -euo pipefail

# What building the programs, their data and the demo takes (jlha-utils makes the demo's archives).
build=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev
  qt6-translations-l10n
  libarchive-dev jlha-utils
  libsqlite3-dev libcsv-dev
  fonts-ipafont-gothic
)
# Making the package and validating its desktop files.
package=(dpkg-dev file desktop-file-utils appstream)
checks=(lintian devscripts)
# The tests, benchmarks and screenshots on top (python3-pandas: the CSV import benchmark's peer).
develop=(
  lhasa fonts-ipafont-mincho
  xvfb xauth imagemagick poppler-utils
  python3-pandas
)

mode=${1:-develop}
case $mode in
  develop) packages=("${build[@]}" "${package[@]}" "${develop[@]}") ;;
  --package) packages=("${build[@]}" "${package[@]}") ;;
  --package-checks) packages=("${build[@]}" "${package[@]}" "${checks[@]}") ;;
  *) echo "usage: scripts/deps.sh [--package | --package-checks]" >&2; exit 2 ;;
esac
if [ "$mode" = develop ] && [ "${TS_WITH_CLANG:-0}" = 1 ]; then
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
# archives: the tests make theirs with jlha's `lha a`, so on a developer's machine the `lha` link
# stays on jlha. A package build calls jlha by name and leaves the machine's choice alone.
if [ "$mode" = develop ] && [ "$(readlink -f /usr/bin/lha)" != /usr/bin/jlha ]; then
  $sudo update-alternatives --set lha /usr/bin/jlha
fi
