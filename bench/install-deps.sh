#!/usr/bin/env bash
# Installs the Debian packages the benchmark needs beyond what building and testing the clock
# needs (scripts/install-deps.sh): the peer, its session bus, the X watcher's headers, the
# recorder and the profilers. Quiet and quick when all are present.
set -euo pipefail

packages=(
  gnome-clocks dbus          # the peer and its own session bus (dbus-run-session)
  libxcb1-dev gcc            # bench/mapwatch.c, our X client that watches for the window
  pulseaudio pulseaudio-utils libfaketime xdotool   # the alarm trials: sink, parec, fake time
  strace                     # the cost hunt: system calls at start-up
)

# shellcheck source=../scripts/lib/apt.sh
source "$(dirname "$0")/../scripts/lib/apt.sh"
apt_install_missing "${packages[@]}"
