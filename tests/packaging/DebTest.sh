#!/usr/bin/env bash
# Builds the Debian package with CPack from a finished build and inspects it:
# its control fields as dpkg -I shows them (name, version, section,
# maintainer, description, the shared-library dependencies dpkg-shlibdeps
# found, the run-time plug-ins named by hand, no Dovecot), its files, its
# changelog, and lintian's verdict: no error, no warning, and none of the
# hardening tags.
# Usage: DebTest.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
tmp=$(mktemp -d /tmp/tarnwick-deb-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$tmp" --config CPackConfig.cmake) >"$tmp/cpack.log" 2>&1 || {
    cat "$tmp/cpack.log" >&2
    fail "cpack failed"
}
arch=$(dpkg --print-architecture)
deb="$tmp/tarnwick_${version}_${arch}.deb"
[ -f "$deb" ] || { ls "$tmp" >&2; fail "no $deb"; }

# The fields as a user or apt sees them.
dpkg -I "$deb" >"$tmp/info" || fail "dpkg -I cannot read the package"
field() { sed -n "s/^ $1: //p" "$tmp/info" | head -n1; }
# One package name of a relation list per line, versions and alternatives cut.
names() { field "$1" | tr ',|' '\n\n' | sed 's/(.*//; s/^ *//; s/ *$//' | sed '/^$/d'; }
has() { names "$1" | grep -qx -- "$2"; }

[ "$(field Package)" = tarnwick ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = mail ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[[ "$(field Description)" == *"spam"* ]] || fail "Description: $(field Description)"
# Computed from the programs' libraries, not written by hand.
for lib in libc6 libqt6core6 libqt6widgets6 libqt6dbus6 libssl3; do
    has Depends "$lib" || fail "Depends lacks $lib: $(field Depends)"
done
# Loaded at run time: the Wayland platform plug-in (X11's comes with
# libqt6gui6) and the GStreamer elements without which no sound plays.
for package in qt6-wayland gstreamer1.0-plugins-base ca-certificates; do
    has Depends "$package" || fail "Depends lacks $package: $(field Depends)"
done
# qt6-qpa-plugins holds only the VNC plug-in, which Tarnwick never uses.
! has Depends qt6-qpa-plugins || fail "Depends names qt6-qpa-plugins: $(field Depends)"
! has Depends dovecot-core || fail "Dovecot must not be a dependency: $(field Depends)"
for package in xdg-utils gstreamer1.0-plugins-good; do
    has Recommends "$package" || fail "Recommends lacks $package: $(field Recommends)"
done

dpkg-deb -c "$deb" | awk '{print $6}' >"$tmp/files"
for file in ./usr/bin/tarnwick ./usr/bin/tarnwick-cli \
    ./usr/share/applications/org.osterlund.Tarnwick.desktop \
    ./usr/share/metainfo/org.osterlund.Tarnwick.metainfo.xml \
    ./usr/share/icons/hicolor/48x48/apps/tarnwick.png \
    ./usr/share/icons/hicolor/scalable/apps/tarnwick.svg \
    ./usr/share/icons/hicolor/22x22/status/tarnwick-tray-newmail.png \
    ./usr/share/icons/hicolor/22x22/status/tarnwick-tray-newmail-symbolic.png \
    ./usr/share/man/man1/tarnwick.1.gz ./usr/share/man/man1/tarnwick-cli.1.gz \
    ./usr/share/doc/tarnwick/copyright ./usr/share/doc/tarnwick/changelog.gz \
    ./usr/share/doc/tarnwick/tarnwick-manual.html; do
    grep -qx -- "$file" "$tmp/files" || fail "the package lacks $file"
done
# Nothing outside /usr: removing the package leaves no file behind.
if grep -v '^\./usr/' "$tmp/files" | grep -qv '^\./$'; then
    fail "files outside /usr: $(grep -v '^\./usr/' "$tmp/files" | grep -v '^\./$' | tr '\n' ' ')"
fi
dpkg-deb -x "$deb" "$tmp/root"
grep -qx "Exec=/usr/bin/tarnwick" "$tmp/root/usr/share/applications/org.osterlund.Tarnwick.desktop" ||
    fail "the packaged entry does not start /usr/bin/tarnwick"
# The newest changelog entry is this version.
zcat "$tmp/root/usr/share/doc/tarnwick/changelog.gz" >"$tmp/changelog"
logged=$(dpkg-parsechangelog -l "$tmp/changelog" -S Version)
[ "$logged" = "$version" ] || fail "the changelog's newest entry is $logged, the package $version"

# lintian as a Debian developer runs it; it warns on stderr that it runs as root.
lintian -EvIL +pedantic --fail-on error,warning "$deb" >"$tmp/lintian" 2>"$tmp/lintian.err" || {
    cat "$tmp/lintian" "$tmp/lintian.err" >&2
    fail "lintian rejects the package"
}
if grep -E '^[EW]: |hardening-' "$tmp/lintian"; then
    fail "lintian reports the lines above"
fi
grep -E '^[IPX]: ' "$tmp/lintian" || true
echo "package $deb: Depends: $(field Depends); Recommends: $(field Recommends)"
