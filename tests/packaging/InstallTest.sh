#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop needs:
# both programs, the menu entry and the software-centre file (each valid by
# the Debian tools, the entry pointing at the installed program), the icon in
# every theme size and as a scalable picture, the tray's named status icons in
# colour and symbolic, both manual pages and the user
# manual.
# Usage: InstallTest.sh BUILD_DIR
set -euo pipefail
build=$1
tmp=$(mktemp -d /tmp/tarnwick-install-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || {
    cat "$tmp/install.log" >&2
    fail "cmake --install failed"
}

expected=(
    bin/tarnwick bin/tarnwick-cli
    share/applications/org.osterlund.Tarnwick.desktop
    share/metainfo/org.osterlund.Tarnwick.metainfo.xml
    share/icons/hicolor/scalable/apps/tarnwick.svg
    share/man/man1/tarnwick.1.gz share/man/man1/tarnwick-cli.1.gz
    share/doc/tarnwick/tarnwick-manual.html share/doc/tarnwick/copyright
    share/doc/tarnwick/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/tarnwick.png")
done
# The tray's named icons, in colour and symbolic, for every state.
for state in idle newmail newmail-flash waiting error checking suspended dialling; do
    for size in 16 22 32 48; do
        expected+=("share/icons/hicolor/${size}x${size}/status/tarnwick-tray-$state.png"
            "share/icons/hicolor/${size}x${size}/status/tarnwick-tray-$state-symbolic.png")
    done
done
for file in "${expected[@]}"; do
    [ -f "$prefix/$file" ] || fail "missing $file"
done
for program in tarnwick tarnwick-cli; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done
# Each PNG has the size of the folder it is in.
for png in "$prefix"/share/icons/hicolor/*x*/*/*.png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    info=$(file -b "$png")
    [[ "$info" == *"PNG image data, ${size/x/ x }"* ]] || fail "$png is: $info"
done

entry="$prefix/share/applications/org.osterlund.Tarnwick.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
grep -qx "Exec=$prefix/bin/tarnwick" "$entry" || fail "Exec is not the installed program: $(grep '^Exec=' "$entry")"
grep -qx "Icon=tarnwick" "$entry" || fail "the entry does not name the tarnwick icon"
appstreamcli validate --no-net "$prefix/share/metainfo/org.osterlund.Tarnwick.metainfo.xml" ||
    fail "appstreamcli rejects the metainfo file"

# The installed companion runs from its new place (nothing points into the build).
version=$(HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" \
    "$prefix/bin/tarnwick-cli" --version)
[[ "$version" == *Tarnwick* || "$version" == *tarnwick* ]] || fail "tarnwick-cli --version said: $version"
for page in tarnwick tarnwick-cli; do
    MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1.gz" >/dev/null 2>"$tmp/man.err" || fail "man $page"
    [ ! -s "$tmp/man.err" ] || { cat "$tmp/man.err" >&2; fail "man $page warns"; }
done
echo "install tree complete under $prefix"
