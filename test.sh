#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite headless; non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh --tests
./scripts/build.sh build

# Every temporary file of the suites goes into one private folder, removed afterwards; children
# that give up root rights in permission tests cannot remove their own folders.
TMPDIR=$(mktemp -d -t quelton-tests-XXXXXX)
export TMPDIR
# Children that drop to an unprivileged user still need to reach their folders in it.
chmod 0755 "$TMPDIR"
trap 'rm -rf "$TMPDIR"' EXIT
export XDG_RUNTIME_DIR="$TMPDIR/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
# A private PulseAudio daemon with a null sink for the run, for a suite that plays real sound and
# has no daemon of its own (CTest gives one to each test of the audio suites, and the scenarios
# start theirs); such suites skip themselves when it cannot start. It stops before its folder goes.
source scripts/lib/pulse.sh
trap 'pulse_stop; rm -rf "$TMPDIR"' EXIT
pulse_start || echo "test.sh: no sound server for this run; the audio suites skip themselves" >&2

ctest --test-dir build --output-on-failure --no-tests=error -j"$(nproc)"
