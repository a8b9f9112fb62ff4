#!/usr/bin/env bash
# Configures and builds the project into the given folder, "build" by default. It configures on
# every call (a second or so), so that suites whose tools were installed since the last build,
# such as the X server's for the tests, are found and built.
# With --program it builds the clock and its data files alone, never a test: a folder configured
# here for the first time leaves the suites out (no GoogleTest needed), and one that holds them
# keeps them, unbuilt by this call. Without it the suites are configured in and built too.
# Usage: scripts/build.sh [--program] [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
program_only=0
if [[ "${1:-}" == --program ]]; then
  program_only=1
  shift
fi
if (($# > 1)) || [[ "${1:-}" == -* ]]; then
  echo "usage: $0 [--program] [DIR]" >&2
  exit 2
fi
dir=${1:-build}
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if ((program_only)); then
  [[ -f "$dir/CMakeCache.txt" ]] || options+=(-DQUELTON_BUILD_TESTS=OFF)
  targets=(--target quelton)
else
  options+=(-DQUELTON_BUILD_TESTS=ON)
  targets=()
fi
cmake -S . -B "$dir" -G Ninja "${options[@]}" >/dev/null
cmake --build "$dir" "${targets[@]}" -- -j"$(nproc)"
