#!/usr/bin/env bash
# Builds the benchmarks (optimised) and runs each one; they print their own
# measurements and targets. TARNWICK_JOBS sets the build's jobs (default: every
# core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BUILD_TESTS=ON
cmake --build build-bench -j "${TARNWICK_JOBS:-$(nproc)}"
status=0
for b in build-bench/bench/tarnwick_bench_*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" || status=1
done
exit $status
