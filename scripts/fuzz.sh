#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (ASan and UBSan on) and
# runs each for the given number of seconds, all at once, each on a fresh
# corpus seeded from tests/data. New inputs stay in build-fuzz/corpus/TARGET;
# a crash leaves its input in build-fuzz/findings/.
#
#     scripts/fuzz.sh [SECONDS] [TARGET...]     (default: 60 s, every target)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_data_file fuzz_stored_data_file fuzz_rule_file fuzz_blacklist fuzz_header fuzz_pop3 fuzz_pipeline)

seeds_of() {
    case "$1" in
    fuzz_data_file | fuzz_stored_data_file) echo tests/data/records-*.bin ;;
    fuzz_rule_file) echo tests/data/filter-*.flt ;;
    fuzz_blacklist) echo tests/data/filter-blacklist-*.lst ;;
    fuzz_header) echo tests/data/header-*.txt ;;
    fuzz_pop3) echo tests/data/pop3-*.txt ;;
    fuzz_pipeline) echo tests/data/pipeline-*.txt ;;
    *) echo "fuzz: no such target: $1" >&2; return 1 ;;
    esac
}

# The longest input of a target: a pipelined session must be able to hold
# long listings (a run of blanks a LIST reply costs time with is long).
max_len_of() {
    case "$1" in
    fuzz_pipeline) echo 1048576 ;;
    *) echo 0 ;;
    esac
}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARNWICK_FUZZ=ON -DTARNWICK_CORE_ONLY=ON -DTARNWICK_BUILD_TESTS=OFF \
    -DTARNWICK_BUILD_BENCH=OFF -DTARNWICK_WERROR=ON >/dev/null
cmake --build build-fuzz -j "${TARNWICK_JOBS:-$(nproc)}" --target "${targets[@]}"

mkdir -p build-fuzz/findings
# The targets run the real loaders, which may make a password key: in a home
# of their own, never the user's.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
pids=()
for target in "${targets[@]}"; do
    corpus=build-fuzz/corpus/$target
    mkdir -p "$corpus"
    # shellcheck disable=SC2046
    cp $(seeds_of "$target") "$corpus"/
    # Each input must finish within 10 s and 2 GB: a hang or a runaway
    # allocation is a finding too.
    build-fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len="$(max_len_of "$target")" \
        -artifact_prefix=build-fuzz/findings/"$target"- -print_final_stats=1 \
        "$corpus" >build-fuzz/"$target".log 2>&1 &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    if wait "${pids[$i]}"; then
        echo "fuzz: ${targets[$i]}: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' \
            build-fuzz/"${targets[$i]}".log | grep -o '[0-9]*$') runs, no finding"
    else
        echo "fuzz: ${targets[$i]} FAILED (see build-fuzz/${targets[$i]}.log)"
        tail -30 build-fuzz/"${targets[$i]}".log
        status=1
    fi
done
exit $status
