#!/usr/bin/env bash
# Installs what running the clock needs, builds the program alone (no test), and starts it from
# the build folder.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/build.sh --program build
exec ./build/bin/quelton
