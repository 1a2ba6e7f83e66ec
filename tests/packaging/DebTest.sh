#!/usr/bin/env bash
# Builds the Debian package with CPack from a finished build and inspects it:
# its control fields (name, version, section, maintainer, description, the
# shared-library dependencies dpkg-shlibdeps found, no Dovecot) and its files.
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

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tarnwick ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = mail ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[[ "$(field Description)" == *"spam"* ]] || fail "Description: $(field Description)"
depends=$(field Depends)
# Computed from the programs' libraries, not written by hand.
for lib in libc6 libqt6core6 libqt6widgets6 libqt6dbus6 libssl3; do
    [[ "$depends" == *"$lib "* || "$depends" == *"$lib,"* || "$depends" == *"$lib" ]] ||
        fail "Depends lacks $lib: $depends"
done
[[ "$depends" == *qt6-qpa-plugins* ]] || fail "Depends lacks the platform plug-ins: $depends"
[[ "$depends" != *dovecot* ]] || fail "Dovecot must not be a dependency: $depends"

dpkg-deb -c "$deb" | awk '{print $6}' >"$tmp/files"
for file in ./usr/bin/tarnwick ./usr/bin/tarnwick-cli \
    ./usr/share/applications/org.osterlund.Tarnwick.desktop \
    ./usr/share/metainfo/org.osterlund.Tarnwick.metainfo.xml \
    ./usr/share/icons/hicolor/48x48/apps/tarnwick.png \
    ./usr/share/icons/hicolor/scalable/apps/tarnwick.svg \
    ./usr/share/man/man1/tarnwick.1 ./usr/share/man/man1/tarnwick-cli.1 \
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
echo "package $deb: $(field Depends)"
