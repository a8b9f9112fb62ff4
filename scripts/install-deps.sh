#!/usr/bin/env bash
# Installs the Debian packages Quelton needs to build, run and test; quiet and quick when all are present.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-multimedia-dev qt6-svg-dev qt6-qpa-plugins
  libsndfile1-dev libpulse-dev libxcb1-dev
  libgtest-dev libgmock-dev
  pulseaudio pulseaudio-utils
  xvfb openbox xdotool x11-utils imagemagick fonts-dejavu-core python3-fonttools
  libfaketime faketime
  at-spi2-core dbus-daemon libatspi2.0-dev
  desktop-file-utils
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
