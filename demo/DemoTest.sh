#!/usr/bin/env bash
# Runs scripts/demo.sh under Xvfb (with a notification area and a private
# session bus) for one check, then closes Tarnwick as a user would and checks
# that every demo message got its verdict, that the log says why spam was
# deleted, and that nothing the demo started is left running.
# Usage: DemoTest.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build=$2
tmp=$(mktemp -d /tmp/tarnwick-demotest-XXXXXX)
home="$tmp/home"
cli="$build/src/cli/tarnwick-cli"
fail() { echo "FAIL: $*" >&2; exit 1; }

own=()
cleanup() {
    for pid in "${own[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

# A display of our own; Xvfb picks a free number.
exec 4>"$tmp/display"
Xvfb -displayfd 4 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
own+=($!)
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$tmp/display")"
unset QT_QPA_PLATFORM
trayer --edge bottom --align right --widthtype request --height 28 --SetDockType true \
    >/dev/null 2>&1 &
own+=($!)

# The session has its login keyring unlocked, as a desktop session has
# (its files stay in the test's folder).
mkdir -p "$tmp/keyring"
TARNWICK_DEMO_HOME="$home" dbus-run-session -- bash -c \
    'printf demo | XDG_DATA_HOME="$1/keyring" gnome-keyring-daemon --unlock --components=secrets >/dev/null
     exec bash "$2/scripts/demo.sh" "$3"' _ "$tmp" "$source_dir" "$build" >"$tmp/demo.log" 2>&1 &
demo=$!
own+=($demo)

cli_demo() { XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" "$cli" "$@"; }
expected=$("$build/demo/tarnwick-demo-server" --expect)
kept=$(grep -vc '^delete' <<<"$expected")
records=0
for _ in $(seq 600); do
    if [ -f "$home/data/Osterlund/Tarnwick/TarnwickData" ]; then
        records=$(cli_demo messages --tsv 2>/dev/null | grep -c . || true)
        [ "$records" -ge "$kept" ] && break
    fi
    kill -0 "$demo" 2>/dev/null || { cat "$tmp/demo.log" >&2; fail "the demo ended by itself"; }
    sleep 0.1
done
[ "$records" -eq "$kept" ] || { cat "$tmp/demo.log" >&2; fail "$records records after the check, $kept expected"; }

# Each message: kept unflagged, kept as queried (flag 0x20, with a reason),
# or deleted on the server and logged.
cli_demo messages --tsv --raw >"$tmp/messages"
log="$home/data/Osterlund/Tarnwick/TarnwickLog.txt"
while IFS=$'\t' read -r verdict from subject; do
    line=$(awk -F'\t' -v f="$from" -v s="$subject" '$5 == f && $7 == s' "$tmp/messages")
    case "$verdict" in
    delete)
        [ -z "$line" ] || fail "kept, but should be deleted: $subject"
        grep -F "deleted Spam Mail" "$log" | grep -qF "Subject:$subject," ||
            fail "no deletion logged for: $subject"
        ;;
    query | accept)
        [ -n "$line" ] || fail "missing: $subject"
        flags=$(cut -f3 <<<"$line")
        queried=$(((flags & 0x20) != 0))
        if [ "$verdict" = query ]; then
            [ "$queried" = 1 ] || fail "not queried: $subject ($flags)"
            [ -n "$(cut -f10 <<<"$line")" ] || fail "queried without a reason: $subject"
        else
            [ "$queried" = 0 ] || fail "queried, but should be accepted: $subject ($(cut -f10 <<<"$line"))"
        fi
        ;;
    esac
done <<<"$expected"

# Closing Tarnwick ends the demo: the script stops the server and exits.
tarnwick=$(awk '$1 == "tarnwick" {print $2}' "$home/pids")
server=$(awk '$1 == "server" {print $2}' "$home/pids")
port=$(awk '$1 == "port" {print $2}' "$home/pids")
[ -n "$tarnwick" ] && [ -n "$server" ] && [ -n "$port" ] || fail "the demo did not note its processes"
kill -TERM "$tarnwick"
for _ in $(seq 300); do kill -0 "$demo" 2>/dev/null || break; sleep 0.1; done
kill -0 "$demo" 2>/dev/null && fail "the demo script still runs after Tarnwick closed"
for pid in "$tarnwick" "$server"; do
    kill -0 "$pid" 2>/dev/null && fail "process $pid is still running"
done
if (exec 5<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    fail "something still listens on the demo port $port"
fi
echo "demo: $kept messages kept as expected, the rest deleted; nothing left running"
