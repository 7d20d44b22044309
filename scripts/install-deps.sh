#!/usr/bin/env bash
# Installs what Vesper needs to build, run and test on Debian 12.
# Safe to run again: apt-get skips what is already there.
# With --program, only what building and running the program itself needs:
# the first run of scripts/run.sh should not fetch the test and packaging
# tools.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev qt6-translations-l10n
  qt6-wayland libwayland-dev wayland-protocols weston
  libxcb1-dev libxcb-screensaver0-dev
  libsqlite3-dev
  libgtest-dev
  fonts-wqy-microhei locales
  xvfb xauth x11-utils openbox
  dbus python3-dbusmock
  libbenchmark-dev xdotool
  g++-mingw-w64-x86-64
  g++-mingw-w64-x86-64-posix googletest wine64 qt6-base-dev-tools
  dpkg-dev lintian appstream man-db
  ninja-build tcl nsis zip unzip python3
)

# Enough to build the program and start it on X11 or Wayland.
program_packages=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev qt6-translations-l10n
  qt6-wayland libwayland-dev wayland-protocols
  libxcb1-dev libxcb-screensaver0-dev
  libsqlite3-dev
  fonts-wqy-microhei locales
)
# The accessibility tree the black-box tests read.
test_packages=(at-spi2-core python3-pyatspi)
if [ "${1:-}" = "--program" ]; then
  packages=("${program_packages[@]}")
else
  packages+=("${test_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then
    sudo="sudo"
  else
    echo "Vesper needs these packages, and installing them needs root: ${missing[*]}" >&2
    exit 1
  fi
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
if ! $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}" </dev/null; then
  echo "Could not install: ${missing[*]}. Check the network and apt sources, then run this again." >&2
  exit 1
fi
