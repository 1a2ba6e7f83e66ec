#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# every test; then builds everything again with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the tests of the core, the GUI and the
# CLI there (the packaging and README tests, which test the build's outputs
# rather than the code, run in the normal build only); last, each fuzz
# target runs for a short while, so that a target that breaks is noticed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

jobs=${TARNWICK_JOBS:-$(nproc)}

echo "== Formatting (clang-format)"
git ls-files -- '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_WERROR=ON
cmake --build build -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_WERROR=ON \
      -DTARNWICK_SANITIZE=ON -DTARNWICK_CORE_ONLY=OFF -DTARNWICK_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"

status=0
echo "== Tests (normal build)"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300 || status=1
echo "== Core, GUI and CLI tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
# Leaks of third-party libraries only, each explained in the file.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions="$PWD/tests/sanitizers/lsan.supp":print_suppressions=0 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 300 \
          -LE 'package|packaging|scripts' || status=1
echo "== Fuzz targets (libFuzzer, 20 s each)"
bash scripts/fuzz.sh 20 || status=1
exit $status
