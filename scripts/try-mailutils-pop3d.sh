#!/usr/bin/env bash
# By hand: GNU Mailutils pop3d (Debian package mailutils-pop3d) as a real
# peer of tarnwick-cli, in a private home and folder. Starts pop3d on
# 127.0.0.1:PORT with its own configuration (a virtual user alice@example.org,
# an mbox of three messages: two twins and one with 8-bit header bytes, and
# login-delay 60), runs a check and a re-check, and prints what tarnwick-cli
# said and the session transcript pop3d logged (the wire, both ways).
#     bash scripts/try-mailutils-pop3d.sh [BUILD_DIR] [PORT]
set -uo pipefail
build_dir=${1:-build}
port=${2:-11931}
cli=$(realpath "$build_dir/src/cli/tarnwick-cli")
pop3d=/usr/sbin/pop3d
[ -x "$pop3d" ] || { echo "install mailutils-pop3d first"; exit 2; }
[ -x "$cli" ] || { echo "build tarnwick-cli first ($cli)"; exit 2; }

work=$(mktemp -d)
chmod 700 "$work"
pid=""
cleanup() {
    [ -n "${KEEP:-}" ] && { echo "kept $work"; return; }
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/pw" "$work/mail" "$work/home/.config" "$work/home/.local/share" "$work/run"
chmod 700 "$work/run"
echo "alice:$(openssl passwd -6 secret):$(id -u):$(id -g):Alice:$work/mail:/bin/false" \
    >"$work/pw/example.org"
{
    for subject in twice twice 'Gr\xc3\xbc\xc3\x9fe'; do
        printf 'From ann@example.org Wed Nov 27 13:58:10 2002\n'
        printf 'From: Ann <ann@example.org>\nTo: alice@example.org\n'
        printf "Subject: $subject\n"
        printf 'Date: Wed, 27 Nov 2002 13:58:10 +0000\n\nHello\n\n'
    done
} >"$work/mail/INBOX"
cat >"$work/pop3d.conf" <<CONF
mode daemon;
foreground yes;
login-delay 60;
stat-file $work/stat.db;
server 127.0.0.1:$port { single-process yes; transcript yes; };
virtdomain { passwd-dir $work/pw; };
auth { authentication generic; authorization virtdomain; };
logging { syslog no; };
CONF
(cd "$work" && exec "$pop3d" --config-file="$work/pop3d.conf" --foreground) >"$work/pop3d.log" 2>&1 &
pid=$!
sleep 1

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
printf 'secret\n' | "$cli" account add --name "Alice's box" --server 127.0.0.1 --port "$port" \
    --security none --user alice@example.org >/dev/null
for run in check re-check; do
    echo "== tarnwick-cli check ($run)"
    "$cli" check 2>&1
    echo "exit status $?"
done
echo "== records"
"$cli" messages --mailbox "Alice's box" 2>&1
echo "== pop3d transcript"
grep -E '^pop3d: [CS]: ' "$work/pop3d.log" | sed -e 's/^pop3d: //'
