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

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
