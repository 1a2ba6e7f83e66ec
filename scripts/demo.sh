#!/usr/bin/env bash
# Runs Tarnwick on a demo mailbox: a private Dovecot on 127.0.0.1 with a few
# dozen generated messages, in a demo home of its own (the user's settings and
# files are never touched), with a mailbox, rules, friends and a blacklist set
# up; Tarnwick checks at once. Closing Tarnwick stops the server; nothing is
# left running. scripts/run.sh --demo builds first and then runs this.
# Usage: scripts/demo.sh [BUILD_DIR]   (default build)
# The demo home is TARNWICK_DEMO_HOME (default BUILD_DIR/demo-home); it is
# made afresh at every run and kept afterwards, so that tarnwick-cli can look
# at what the check left (its file "pids" names the processes and the port):
#   XDG_CONFIG_HOME=$PWD/build/demo-home/config XDG_DATA_HOME=$PWD/build/demo-home/data \
#       build/src/cli/tarnwick-cli messages
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
home=$(realpath -m "${TARNWICK_DEMO_HOME:-$build/demo-home}")
tarnwick="$build/src/app/tarnwick"
cli="$build/src/cli/tarnwick-cli"
server="$build/demo/tarnwick-demo-server"
for program in "$tarnwick" "$cli" "$server"; do
    [ -x "$program" ] || { echo "demo: $program is missing; build first (scripts/run.sh --demo)" >&2; exit 1; }
done

# Programs that find their sockets under XDG_RUNTIME_DIR keep them although
# the demo gets a runtime folder of its own (for its single-instance lock).
if [ -n "${XDG_RUNTIME_DIR:-}" ]; then
    if [ -n "${WAYLAND_DISPLAY:-}" ] && [[ "$WAYLAND_DISPLAY" != /* ]]; then
        export WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
    fi
    if [ -z "${PULSE_SERVER:-}" ] && [ -S "$XDG_RUNTIME_DIR/pulse/native" ]; then
        export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
    fi
    if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -S "$XDG_RUNTIME_DIR/bus" ]; then
        export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
    fi
fi
rm -rf "$home"
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
export XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime"

server_pid=""
tarnwick_pid=""
cleanup() {
    trap - EXIT INT TERM HUP
    if [ -n "$tarnwick_pid" ] && kill -0 "$tarnwick_pid" 2>/dev/null; then
        # Tarnwick saves and ends on SIGTERM as on Exit.
        kill -TERM "$tarnwick_pid" 2>/dev/null || true
        for _ in $(seq 100); do kill -0 "$tarnwick_pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$tarnwick_pid" 2>/dev/null || true
    fi
    # The server stops Dovecot and ends when its standard input closes.
    exec 3>&- 2>/dev/null || true
    if [ -n "$server_pid" ]; then
        for _ in $(seq 100); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
        kill -TERM "$server_pid" 2>/dev/null || true
    fi
    wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

mkfifo "$home/server-in"
"$server" <"$home/server-in" >"$home/server-out" 2>"$home/server.log" &
server_pid=$!
echo "server $server_pid" >"$home/pids"
exec 3>"$home/server-in"
for _ in $(seq 150); do
    [ "$(wc -l <"$home/server-out")" -ge 2 ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
port=$(sed -n 1p "$home/server-out")
password=$(sed -n 2p "$home/server-out")
if [ -z "$port" ] || [ -z "$password" ]; then
    echo "demo: the mail server did not start:" >&2
    cat "$home/server.log" >&2
    exit 1
fi

# The preset: one mailbox (plain POP3: the server is on this machine), a
# friend, a blacklist with an address and a domain, rules on the subject and
# the sender, and a check soon after start.
run_cli() { "$cli" "$@" >/dev/null; }
printf '%s\n' "$password" | run_cli account add --name "Demo mailbox" --server 127.0.0.1 \
    --port "$port" --user demo --security none
run_cli friend add tom.okafor@workmail.example
run_cli blacklist add deals@bulk-offers.example
run_cli blacklist add @pharma-discount.example
run_cli rule add --list subject --condition Contains --value lottery --action delete
run_cli rule add --list subject --condition Contains --value "urgent reply" --action query
run_cli rule add --list sender --condition Contains --value casino --action delete
for setting in "Settings FirstRun 0" "Settings CheckOnStartup 1" "Settings StartDelay 1" \
    "Settings PlaySound 0" "Filters BlacklistDomainCheck 1" "Filters BListDomainQuery 0" \
    "Log LogNewMail 1" "Log LogSpam 1" "Log LogAutoDelete 1"; do
    # shellcheck disable=SC2086
    run_cli settings set $setting
done

echo "demo: Dovecot on 127.0.0.1:$port with $("$server" --expect | wc -l) messages; demo home $home"
echo "demo: close Tarnwick (File > Exit) to end the demo"
"$tarnwick" &
tarnwick_pid=$!
echo "tarnwick $tarnwick_pid" >>"$home/pids"
echo "port $port" >>"$home/pids"
wait "$tarnwick_pid" || true
tarnwick_pid=""
