#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need, and nothing else:
# benchmark tools come with their benchmark script (scripts/bench-backend.sh), the programs of a
# real dial with the end-to-end dial suite (scripts/e2e/qemu-dial.sh) or by hand (README).
# Idempotent: packages already present are left alone and apt-get update runs only when something
# is missing. A package that would start a service leaves none running or enabled at boot that
# was not before.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libsqlite3-dev sqlite3 libssl-dev libsodium-dev
  libmnl-dev libcpp-httplib-dev libinih-dev libsecret-1-dev gnome-keyring
  opencc libopencc-data
  qt6-base-dev qt6-base-dev-tools libqt6svg6 libgl-dev libx11-dev libxcb1-dev libx11-xcb-dev
  xvfb xauth xdotool x11-apps imagemagick fonts-noto-cjk dbus-daemon dbus-bin libsystemd-dev
  iproute2 iputils-ping fping procps psmisc
  curl ccache python3
  clang libclang-rt-14-dev
  desktop-file-utils appstream librsvg2-bin
  debhelper dpkg-dev fakeroot lintian mmdebstrap
)

source "$(dirname "$0")/lib/install_packages.sh"
install_packages_quietly "${PACKAGES[@]}"
