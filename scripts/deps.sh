#!/usr/bin/env bash
# Installs the Debian packages Tarnwick needs to build, run and test, if any
# are missing. Uses sudo when not root; does nothing when all are there.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-multimedia-dev qt6-qpa-plugins libgl-dev
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good
    libssl-dev libgtest-dev libgmock-dev libgmime-3.0-dev poppler-utils
    openssl ca-certificates
    dovecot-core dovecot-pop3d
    python3 ccache clang-format git clang libclang-rt-14-dev
    xvfb xauth trayer imagemagick x11-utils xdotool xdg-utils
    desktop-file-utils appstream dbus dbus-daemon file man-db dpkg-dev lintian
    qtkeychain-qt6-dev gnome-keyring libsecret-tools qt6-networkauth-dev chromium-headless-shell
    weston qt6-wayland libgstreamer1.0-dev pulseaudio
    python3-gi gir1.2-glib-2.0
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
