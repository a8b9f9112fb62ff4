#!/usr/bin/env bash
# Configures and builds the project into the given folder, "build" by default. It configures on
# every call (a second or so), so that suites whose tools were installed since the last build,
# such as the X server's for the tests, are found and built.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -- -j"$(nproc)"
