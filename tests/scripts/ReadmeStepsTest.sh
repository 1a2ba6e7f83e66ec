#!/usr/bin/env bash
# The README's first steps, as a newcomer types them, in a private home:
# build both programs, add a mailbox with tarnwick-cli, start Tarnwick with
# scripts/run.sh (which must return once it is up), read while it runs,
# refuse a change while it runs, and quit it. It touches only the Tarnwick it
# started (run.sh's pid file), and stops it at the end whatever happens.
set -uo pipefail
source_dir=$1
build_dir=$2
cd "$source_dir"

work=$(mktemp -d)
pid=""
# SIGTERM, and SIGKILL when the process is still there 10 s later.
stop() {
    [ -n "$1" ] || return 0
    kill -TERM "$1" 2>/dev/null || return 0
    for _ in $(seq 1 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
    kill -KILL "$1" 2>/dev/null
}
# The test stops only what it started, whatever happened before.
cleanup() {
    [ -n "$pid" ] || pid=$(cat "$XDG_STATE_HOME/tarnwick/tarnwick.pid" 2>/dev/null)
    stop "$pid"
    rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_STATE_HOME=$work/home/.local/state XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen QT_MEDIA_BACKEND=gstreamer

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

cli=build/src/cli/tarnwick-cli
[ "$(realpath -m build)" = "$(realpath -m "$build_dir")" ] ||
    { echo "this test runs the README's commands and needs the build folder 'build'"; exit 0; }

bash scripts/run.sh --build-only >"$work/build.log" 2>&1 || fail "run.sh --build-only: $(tail -5 "$work/build.log")"
[ -x build/src/app/tarnwick ] || fail "run.sh did not build tarnwick"
[ -x "$cli" ] || fail "run.sh did not build tarnwick-cli"

printf 'secret\n' | "$cli" account add --name Home --server 127.0.0.1 --user me >"$work/add.log" 2>&1 ||
    fail "account add before the start: $(cat "$work/add.log")"

start=$(date +%s)
timeout 60 bash scripts/run.sh >"$work/run.log" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "run.sh ended with $status: $(cat "$work/run.log")"
[ $(($(date +%s) - start)) -lt 60 ] || fail "run.sh did not return once Tarnwick was up"
# The process run.sh started, from the pid file in this test's own home:
# never one found by its name, which may be the user's or another test's.
pid=$(cat "$XDG_STATE_HOME/tarnwick/tarnwick.pid" 2>/dev/null)
[ -n "$pid" ] || fail "run.sh left no pid file: $(cat "$work/run.log")"
if [ -n "$pid" ] && [ "$(readlink -f "/proc/$pid/exe")" != "$(readlink -f build/src/app/tarnwick)" ]; then
    fail "the pid file names no running Tarnwick of this build: $(cat "$work/run.log")"
fi

"$cli" account list >"$work/list.log" 2>&1 || fail "account list while Tarnwick runs: $(cat "$work/list.log")"
grep -q Home "$work/list.log" || fail "account list does not show Home: $(cat "$work/list.log")"
if printf 'x\n' | "$cli" account add --name Work --server 127.0.0.1 --user me >"$work/refused.log" 2>&1; then
    fail "a change was accepted while Tarnwick runs"
fi

if [ -n "$pid" ]; then
    kill -TERM "$pid"
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && fail "Tarnwick did not quit on SIGTERM"
fi
"$cli" account list | grep -q Home || fail "the mailbox is gone after Tarnwick quit"

if [ "$failures" -eq 0 ]; then echo "1 passed, 0 failed"; else echo "0 passed, 1 failed"; exit 1; fi
