#!/usr/bin/env bash
# Installs what is missing, builds Tarnwick and tarnwick-cli, and starts
# Tarnwick in the background. Returns once Tarnwick is running (or has ended
# with an error); its messages go to the log file named below, its process
# id to tarnwick.pid beside it.
#
#   bash scripts/run.sh                 build, start in the background, return
#   bash scripts/run.sh --foreground    build and run in this terminal
#   bash scripts/run.sh --build-only    build both programs, start nothing
#   bash scripts/run.sh --demo          build, then run Tarnwick in this terminal
#                                       on a demo mailbox of its own (scripts/demo.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

mode=background
case "${1:-}" in
    --foreground) mode=foreground; shift ;;
    --build-only) mode=build; shift ;;
    --demo) mode=demo; shift ;;
esac

bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(tarnwick tarnwick-cli)
[ "$mode" = demo ] && targets+=(tarnwick-demo-server)
cmake --build build --target "${targets[@]}"

program=./build/src/app/tarnwick
case "$mode" in
    build)
        echo "Built $program and ./build/src/cli/tarnwick-cli"
        exit 0 ;;
    foreground)
        exec "$program" "$@" ;;
    demo)
        exec bash scripts/demo.sh build ;;
esac

state_dir="${XDG_STATE_HOME:-$HOME/.local/state}/tarnwick"
mkdir -p "$state_dir"
log="$state_dir/tarnwick.log"
setsid "$program" "$@" >"$log" 2>&1 </dev/null &
pid=$!
# Tarnwick is up once it holds its single-instance lock; a second start
# hands over to the running one and ends at once.
for _ in $(seq 1 50); do
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid" && status=0 || status=$?
        if [ "$status" -eq 0 ]; then
            echo "Tarnwick was already running: its window has been brought to the front."
            exit 0
        fi
        echo "Tarnwick ended at start-up (status $status); its messages:" >&2
        cat "$log" >&2
        exit "$status"
    fi
    runtime="${XDG_RUNTIME_DIR:-}"
    [ -n "$runtime" ] && [ -d "$runtime" ] || runtime="${TMPDIR:-/tmp}/tarnwick-$(id -u)"
    [ -S "$runtime/tarnwick.socket" ] && break
    sleep 0.1
done
# Which process this start made, for whoever has to stop exactly that one.
echo "$pid" >"$state_dir/tarnwick.pid"
echo "Tarnwick is running (process $pid); messages go to $log."
echo "Quit it with File > Exit or the tray icon's menu."
