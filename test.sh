#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite headless; non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh --tests
./scripts/build.sh build

source scripts/lib/suite-environment.sh
suite_environment_start

ctest --test-dir build --output-on-failure --no-tests=error -j"$(nproc)"
