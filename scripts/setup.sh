#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run its demo.
# Idempotent: packages already present are left alone and apt-get update runs only
# when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libsqlite3-dev sqlite3 libssl-dev libsodium-dev
  libmnl-dev libcpp-httplib-dev libinih-dev
  opencc libopencc-data
  qt6-base-dev qt6-base-dev-tools libqt6svg6 libgl-dev libx11-dev libxcb1-dev libx11-xcb-dev
  xvfb xauth xdotool x11-apps imagemagick fonts-noto-cjk dbus-daemon
  iproute2 iputils-ping fping procps psmisc
  ppp pptp-linux xl2tpd
  wrk curl nginx-light ccache
  clang libclang-rt-14-dev
  desktop-file-utils appstream librsvg2-bin
  debhelper dpkg-dev fakeroot lintian mmdebstrap
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
