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

# The flags Debian builds its packages with, fortification at level 3 (as the release build has it:
# it also checks copies whose size is known only at run time). CMake takes no CPPFLAGS, so they
# join the compiler's.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
CPPFLAGS=${CPPFLAGS/-D_FORTIFY_SOURCE=2/-D_FORTIFY_SOURCE=3}
# The stack-clash protection that Debian's newer flags add.
CXXFLAGS+=" -fstack-clash-protection"

build=build-package
# Given on every run, since CMake keeps the flags of a folder's first run. The optimisation is
# dpkg-buildflags' (-O2); the build type adds only NDEBUG. Install does not build everything, only
# what the targets below made.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
  -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" \
  -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" -DCMAKE_MODULE_LINKER_FLAGS="$LDFLAGS" \
  -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF -DTS_HARDENING=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" --parallel "${TS_JOBS:-4}" --target turfscan turfscan-cli ts_lha ts_desktop
(cd "$build" && rm -f turfscan_*.deb && cpack -G DEB)
deb=$(ls "$build"/turfscan_*.deb)

if [ "$check" = 1 ]; then
  stage=$(mktemp -d)
  trap 'rm -rf "$stage"' EXIT
  dpkg-deb -x "$deb" "$stage"
  # Control-flow protection cannot be had here: Debian 12's C start files carry no CET note, so
  # the linker leaves it out of every program of the release; the other checks must all pass.
  hardening-check --nocfprotection "$stage"/usr/bin/turfscan "$stage"/usr/bin/turfscan-cli "$stage"/usr/lib/*/turfscan/liblha.so
  desktop-file-validate "$stage"/usr/share/applications/*.desktop
  appstreamcli validate --no-net "$stage"/usr/share/metainfo/*.metainfo.xml
  lintian --info "$deb"
fi
echo "Package: $deb   (install it with: sudo apt install ./$deb)"
