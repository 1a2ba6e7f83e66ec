#!/usr/bin/env bash
# Runs the Wayland test program against Debian's weston with its headless
# backend, on a private session bus (so that no notification area answers).
# weston's headless backend has no seat, and Qt 6.4's Wayland text input
# dereferences the missing seat when a text field paints its cursor; the
# compose input method keeps that path out (a desktop compositor always has
# a seat).
# Usage: WaylandTest.sh TEST_PROGRAM TARNWICK_PROGRAM
set -euo pipefail
test_program=$1
tarnwick=$2
tmp=$(mktemp -d /tmp/tarnwick-wayland-XXXXXX)
weston_pid=""
cleanup() {
    [ -z "$weston_pid" ] || kill "$weston_pid" 2>/dev/null || true
    [ -z "$weston_pid" ] || wait "$weston_pid" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -m 700 "$tmp/runtime"
XDG_RUNTIME_DIR=$tmp/runtime weston --backend=headless-backend.so --socket=tarnwick-test \
    --idle-time=0 --no-config --log="$tmp/weston.log" &
weston_pid=$!
for _ in $(seq 200); do
    [ -S "$tmp/runtime/tarnwick-test" ] && break
    kill -0 "$weston_pid" 2>/dev/null || { cat "$tmp/weston.log" >&2; exit 1; }
    sleep 0.1
done
[ -S "$tmp/runtime/tarnwick-test" ] || { cat "$tmp/weston.log" >&2; echo "weston did not start" >&2; exit 1; }
# The test program gives itself a home of its own, so the socket is named by its path.
export QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=$tmp/runtime/tarnwick-test QT_IM_MODULE=compose
export TARNWICK_PROGRAM_UNDER_TEST=$tarnwick
# Under the address sanitizer, whole allocation stacks: Mesa's driver leaves
# memory at exit and is unloaded first, and only a whole stack still names a
# library the leak check can match (tests/sanitizers/lsan.supp).
if [ -n "${ASAN_OPTIONS+x}" ]; then
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
fi
dbus-run-session -- "$test_program"
