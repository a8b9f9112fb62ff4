#!/usr/bin/env bash
# Installs the Debian packages Quelton needs to build and run it, and with --tests also what its
# test suites need; quiet and quick when all are present.
# Usage: scripts/install-deps.sh [--tests]
set -euo pipefail

# Building and running: the clock plays through the sound server the desktop already has. It
# loads libsndfile1 and libpulse0 when it first rings rather than linking them, so they are named
# here themselves: nothing else would say that the program needs them. binutils strips the
# program that scripts/install-desktop.sh installs.
packages=(
  g++ cmake ninja-build pkg-config binutils
  qt6-base-dev qt6-svg-dev qt6-qpa-plugins
  libsndfile1 libsndfile1-dev libpulse0 libpulse-dev libxcb1-dev
  fonts-dejavu-core fonts-liberation2
)
# The suites: GoogleTest and gmock, a private sound server and recorder, a private X server with
# a window manager, the accessibility bus, a fake wall clock, zone files to change a clock's time
# zone under it, renamed fonts, the desktop-entry checker, a headless Wayland compositor with its
# X server and Qt's Wayland plugin for the Wayland sessions, Qt's GTK 3 theme with GNOME's dark
# Adwaita for the window on a dark theme, and clang with its sanitizer runtimes for
# scripts/sanitize.sh. They stay off a user's machine that only runs the clock: a second
# sound server there would fight the desktop's.
test_packages=(
  libgtest-dev libgmock-dev
  pulseaudio pulseaudio-utils
  xvfb openbox xdotool x11-utils imagemagick python3-fonttools
  libfaketime faketime tzdata
  at-spi2-core dbus-daemon libatspi2.0-dev
  desktop-file-utils
  weston xwayland qt6-wayland
  qt6-gtk-platformtheme gnome-themes-extra
  clang libclang-rt-14-dev
)
case "${1:-}" in
  --tests) packages+=("${test_packages[@]}") ;;
  "") ;;
  *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

# shellcheck source=lib/apt.sh
source "$(dirname "$0")/lib/apt.sh"
apt_install_missing "${packages[@]}"
