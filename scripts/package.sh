#!/usr/bin/env bash
# Builds the Debian package of the checked-out commit the way it is given to
# others: a Release build of the programs alone, in a folder of its own, with
# every time in it taken from the last commit (SOURCE_DATE_EPOCH, unless it
# is given) and the build's paths mapped out of the programs, so that two
# runs in two folders give the same bytes. Prints the package's path and its
# sha256 sum.
# Usage: scripts/package.sh [BUILD_FOLDER]   (default build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${1:-build-package}
jobs=${TARNWICK_JOBS:-4}

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
fi
# rcc stores the resources' file times unless it is given this; cpack takes
# the archive's times from it.
export SOURCE_DATE_EPOCH
# Locale and time zone reach man and gzip no further than their defaults.
export LC_ALL=C.UTF-8 TZ=UTC

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_REPRODUCIBLE=ON \
    -DTARNWICK_BUILD_TESTS=OFF -DTARNWICK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
out="$build/package"
rm -rf "$out"
(cd "$build" && cpack -G DEB -B "$(pwd)/package" --config CPackConfig.cmake >/dev/null)
deb=$(ls "$out"/tarnwick_*.deb)
echo "$deb"
sha256sum "$deb"
