#!/usr/bin/env bash
# Builds the Debian package: build-package/turfscan_<version>_<arch>.deb, compiled with Debian's
# build flags (dpkg-buildflags, all hardening) and its dependencies computed from the binaries
# (dpkg-shlibdeps). Only the programs, the archive module and their data are built: no tests, no
# benchmarks. Installs only the build dependencies (scripts/deps.sh --package).
#   scripts/package.sh --check   also installs lintian and devscripts and checks the package with
#                                lintian, hardening-check, desktop-file-validate and appstreamcli.
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
case ${1:-} in
  "") ;;
  --check) check=1 ;;
  *) echo "usage: scripts/package.sh [--check]" >&2; exit 2 ;;
esac
if [ "$check" = 1 ]; then scripts/deps.sh --package-checks; else scripts/deps.sh --package; fi

# The flags Debian builds its packages with; CMake takes no CPPFLAGS, so they join the compiler's.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"

build=build-package
# The optimisation is dpkg-buildflags' (-O2); the build type adds only NDEBUG. Install does not
# build everything, only what the targets below made.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
  -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF -DTS_HARDENING=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" --parallel "${TS_JOBS:-4}" --target turfscan turfscan-cli ts_lha ts_desktop
(cd "$build" && rm -f turfscan_*.deb && cpack -G DEB)
deb=$(ls "$build"/turfscan_*.deb)

if [ "$check" = 1 ]; then
  stage=$(mktemp -d)
  trap 'rm -rf "$stage"' EXIT
  dpkg-deb -x "$deb" "$stage"
  hardening-check "$stage"/usr/bin/turfscan "$stage"/usr/bin/turfscan-cli "$stage"/usr/lib/*/turfscan/liblha.so
  desktop-file-validate "$stage"/usr/share/applications/*.desktop
  appstreamcli validate --no-net "$stage"/usr/share/metainfo/*.metainfo.xml
  lintian --info "$deb"
fi
echo "Package: $deb   (install it with: sudo apt install ./$deb)"
