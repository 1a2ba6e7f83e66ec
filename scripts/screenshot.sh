#!/usr/bin/env bash
# Runs Tarnwick under Xvfb with an XEmbed notification area (trayer) and the
# openbox window manager, in a temporary home, with two mailboxes on a private
# Dovecot, and saves PNG screenshots:
#   first-start.png   the whole screen at a first start in an empty home: the
#                     main window with the New Mailbox Wizard over it
#   main.png          the main window after start-up
#   tray-menu.png     the tray menu (right-click on the tray icon)
#   tray-panel.png, tray-panel-mono.png   the tray icon in the panel, in
#                     colour and with Options > Messages "Monochrome tray icon"
#   progress.png      the progress window during the slow greeting of the
#                     first mailbox (it names the mailbox and the stage)
#   after-check.png   the whole screen after the check (tree, panes, tray)
#   report.png        the message report window
#   filters.png       the main window showing the filter view
#   customize.png     the toolbar and shortcut customisation dialog
#   restart-after-filters.png  the next start after a session that ended on
#                     the filter view: the e-mail list with its own bars
#   form-scroll.png   the spam settings form in a window smaller than the
#                     form: it scrolls inside the client area
#   file-menu.png     the File menu, opened with F10, showing Exit's Ctrl+Q
#   mail-list.png     the e-mail list after a check: new, seen, queried and
#                     marked rows, a decoded message in the message bar
#   message-bar.png   the message bar alone
#   mail-list-grid.png the list with grid lines and alternating colours
#   field-chooser.png the field chooser with a column dragged off the list
#   tree-error.png    the Mailboxes tree with a failed mailbox and its tooltip
#   add-sender-question.png, add-sender-confirmation.png  the add-sender dialogs
#   empty-list.png, empty-list-failed.png  the e-mail list of a mailbox not
#                     checked yet and of one whose check failed
#   about.png         About Tarnwick
#   wizard-server.png the wizard's server page after "server:port" was typed
#   wizard-result.png the wizard's last page after Finish tried a wrong password
#   filters-*.png     the filter list of each rule list (subject, sender,
#                     header, friends), with sample rules
#   setup-*.png       the Filter Setup dialog for each list, and for a subject
#                     rule whose condition compares with nothing
#   setup-new-rule.png, setup-blank-refused.png   a new rule, and the refusal
#                     of its empty comparison text
#   form-every-message-question.png   the question before a size test
#                     deletes every message
#   form-readonly.png, form-edit.png   the spam settings form in both edit modes
#   test-message.png  Test a Message with its result
#   options-*.png     every page of the Options sheet
#   wizard-1..6.png   every page of the New Mailbox Wizard
#   wizard-4-no-nmcli.png  its connection page without NetworkManager
#   mailbox-setup.png, mailbox-amend.png   the mailbox dialogs (Amend Mailbox
#                     with security None and its warning)
#   mailbox-amend-tls.png  Amend Mailbox after switching to SSL/TLS
#   mailbox-amend-oauth2.png  Amend Mailbox signing in with OAuth2 (Microsoft)
#   mailbox-amend-token-command.png  Amend Mailbox with a token command and
#                     security None: the warning names the access token
#   wizard-3-oauth2.png, wizard-6-oauth2.png  the wizard after pop.gmail.com
#                     was typed: OAuth2 chosen, no password asked, and the
#                     last page saying that Finish opens the browser
#   wizard-3-token-command.png  the user page with a token command
#   mailbox-delete-question.png   the question before a mailbox is deleted
#   trust-certificate.png   a refused certificate, Cancel the default
# Usage: scripts/screenshot.sh [output folder]   (default build-review/screenshots)
# TARNWICK_JOBS sets the build's jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=${1:-build-review/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)

bash scripts/deps.sh
if ! command -v openbox >/dev/null; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends openbox
fi

build=build-review
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${TARNWICK_JOBS:-$(nproc)}" --target tarnwick tarnwick-cli \
    tarnwick_review_mailserver tarnwick_review_filters tarnwick_review_dialogs \
    tarnwick_review_mail_views >/dev/null

# A window can close between finding and capturing it; that costs one picture.
shot() {
    import "$@" 2>/dev/null || echo "could not capture ${*: -1}" >&2
}

# Types a key into a window. Qt ignores keys sent to a window (XSendEvent,
# xdotool key --window): the window gets the focus and the key is typed.
press() {
    xdotool windowactivate --sync "$1" 2>/dev/null || true
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    xdotool key "$2" || true
}

tmp=$(mktemp -d /tmp/tarnwick-review-XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    exec 3>&- 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data
export XDG_RUNTIME_DIR=$tmp/runtime QT_MEDIA_BACKEND=gstreamer
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

# The mail server serves until its standard input closes.
mkfifo "$tmp/server-in"
"$build/tests/app/tarnwick_review_mailserver" 6000 <"$tmp/server-in" >"$tmp/port" &
pids+=($!)
exec 3>"$tmp/server-in"
for _ in $(seq 100); do [ "$(wc -l <"$tmp/port")" -ge 2 ] && break; sleep 0.1; done
port=$(sed -n 1p "$tmp/port")
slow=$(sed -n 2p "$tmp/port")
[ -n "$port" ] && [ -n "$slow" ] || { echo "the mail server did not start" >&2; exit 1; }

cli="$build/src/cli/tarnwick-cli"
# Checked first, through a slow relay: the progress window during its greeting.
echo secret | "$cli" account add --name "Slow Provider" --server 127.0.0.1 --port "$slow" --user alice --security none >/dev/null
echo secret | "$cli" account add --name "Home" --server 127.0.0.1 --port "$port" --user alice --security none >/dev/null
echo secret | "$cli" account add --name "Work & Lists" --server 127.0.0.1 --port "$port" --user bob --security none >/dev/null
"$cli" settings set Settings FirstRun 0 >/dev/null
"$cli" settings set Settings Message 1 >/dev/null
"$cli" settings set Schedule CheckAuto 1 >/dev/null

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
trayer --edge bottom --align right --widthtype request --height 28 --SetDockType true \
    --transparent false --tint 0xd8d8d8 >/dev/null 2>&1 &
pids+=($!)
sleep 1

# A first start: an empty home of its own, no mailbox, FirstRun set.
first=$tmp/first
mkdir -p "$first/home" "$first/config" "$first/data" "$first/runtime"
chmod 700 "$first/runtime"
HOME=$first/home XDG_CONFIG_HOME=$first/config XDG_DATA_HOME=$first/data \
    XDG_RUNTIME_DIR=$first/runtime "$build/src/app/tarnwick" >"$tmp/first.log" 2>&1 &
firstpid=$!
pids+=($firstpid)
xdotool search --sync --onlyvisible --name "New Mailbox Wizard" >/dev/null 2>&1 || true
sleep 1.5
shot -window root "$out/first-start.png"
kill "$firstpid" 2>/dev/null || true
for _ in $(seq 50); do kill -0 "$firstpid" 2>/dev/null || break; sleep 0.1; done
kill -9 "$firstpid" 2>/dev/null || true

"$build/src/app/tarnwick" >"$tmp/tarnwick.log" 2>&1 &
tarnwick=$!
pids+=($tarnwick)
main=$(xdotool search --sync --onlyvisible --name "Anti-Spam & Email Notification - Tarnwick" | head -n1)
sleep 1
xdotool windowmove "$main" 40 30 || true
sleep 0.5
shot -window "$main" -frame "$out/main.png"

# The tray icon is embedded in trayer's "panel" window; right-click its middle.
panel=$(xdotool search --name "^panel$" | head -n1)
shot -window "$panel" "$out/tray-panel.png"
eval "$(xdotool getwindowgeometry --shell "$panel")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3 || true
sleep 0.8
xdotool key Down Down Right || true
sleep 0.5
shot -window root "$out/tray-menu.png"
# Check All from the tray menu's Check Mail sub-menu.
xdotool key Return || true
for _ in $(seq 50); do
    progress=$(xdotool search --onlyvisible --name "Checking Mailboxes" 2>/dev/null | head -n1 || true)
    [ -n "$progress" ] && break
    sleep 0.1
done
sleep 0.3
if [ -n "${progress:-}" ]; then
    shot -window root "$out/progress.png"
else
    echo "the progress window did not show" >&2
fi
# The slow mailbox takes a while: every exchange costs two seconds.
for _ in $(seq 900); do
    xdotool search --onlyvisible --name "Tarnwick Message Report" >/dev/null 2>&1 && break
    sleep 0.1
done
sleep 0.5
shot -window root "$out/after-check.png"
report=$(xdotool search --onlyvisible --name "Tarnwick Message Report" | head -n1 || true)
if [ -n "$report" ]; then
    shot -window "$report" -frame "$out/report.png"
    press "$report" Escape
fi

xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key --window "$main" alt+v || true
sleep 0.3
xdotool key f Return || true
sleep 0.8
shot -window "$main" -frame "$out/filters.png"

xdotool key --window "$main" alt+t || true
sleep 0.3
xdotool key c || true
customize=""
for _ in $(seq 30); do
    customize=$(xdotool search --onlyvisible --name "^Customize$" 2>/dev/null | head -n1 || true)
    [ -n "$customize" ] && break
    sleep 0.1
done
if [ -n "$customize" ]; then
    sleep 0.5
    shot -window "$customize" -frame "$out/customize.png"
    press "$customize" Escape
    for _ in $(seq 30); do
        xdotool search --onlyvisible --name "^Customize$" >/dev/null 2>&1 || break
        sleep 0.1
    done
fi

# Ends the program as the user does (a key typed into the main window),
# or by the end of the session when that fails.
quit_tarnwick() {
    press "$main" "$1"
    for _ in $(seq 50); do kill -0 "$tarnwick" 2>/dev/null || return 0; sleep 0.1; done
    echo "$1 did not end Tarnwick" >&2
    kill "$tarnwick" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$tarnwick" 2>/dev/null || return 0; sleep 0.1; done
}
quit_tarnwick F4

# The next start, after a session that ended on the filter view.
"$build/src/app/tarnwick" >>"$tmp/tarnwick.log" 2>&1 &
tarnwick=$!
pids+=($tarnwick)
main=$(xdotool search --sync --onlyvisible --name "Anti-Spam & Email Notification - Tarnwick" | head -n1)
sleep 1.5
shot -window "$main" -frame "$out/restart-after-filters.png"
# The spam settings form ("Other" in the Filters tab) in a smaller window.
xdotool windowsize "$main" 820 520 || true
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$main")"
# A click on the first mailbox puts the focus into the Workspace bar;
# Ctrl+Tab turns to its Filters tab, where Other is next to last.
xdotool mousemove $((X + 90)) $((Y + 82)) click 1 || true
sleep 0.3
xdotool key ctrl+Tab || true
sleep 0.3
xdotool key End Up || true
sleep 0.8
shot -window "$main" -frame "$out/form-scroll.png"
press "$main" F10
sleep 0.6
shot -window root "$out/file-menu.png"
xdotool key Escape || true
sleep 0.3
quit_tarnwick ctrl+q

# The monochrome tray icon, with the mail of the check still waiting.
"$cli" settings set View MonoTrayIcon 1 >/dev/null
"$build/src/app/tarnwick" >>"$tmp/tarnwick.log" 2>&1 &
tarnwick=$!
pids+=($tarnwick)
main=$(xdotool search --sync --onlyvisible --name "Anti-Spam & Email Notification - Tarnwick" | head -n1)
sleep 1.5
shot -window "$panel" "$out/tray-panel-mono.png"
quit_tarnwick ctrl+q
"$cli" settings set View MonoTrayIcon 0 >/dev/null

# The filter views with sample rules, in a data folder of their own.
mkdir -p "$tmp/filters-data"
XDG_DATA_HOME=$tmp/filters-data "$build/tests/app/tarnwick_review_filters" "$out" >/dev/null ||
    echo "could not take the filter views' pictures" >&2
# The settings dialogs, each page on its own.
mkdir -p "$tmp/dialogs-data"
XDG_DATA_HOME=$tmp/dialogs-data "$build/tests/app/tarnwick_review_dialogs" "$out" >/dev/null 2>&1 ||
    echo "the settings dialogs could not be captured" >&2
# The mail views after a check of a private Dovecot of their own.
mkdir -p "$tmp/mail-data"
XDG_DATA_HOME=$tmp/mail-data "$build/tests/app/tarnwick_review_mail_views" "$out" >/dev/null 2>&1 ||
    echo "could not take the mail views' pictures" >&2
echo "screenshots in $out"
ls "$out"
