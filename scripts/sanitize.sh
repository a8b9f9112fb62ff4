#!/usr/bin/env bash
# Builds the suites that run without an X server with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, QUELTON_SANITIZE=ON) into their own folder, build-sanitize by
# default, and runs them as test.sh runs the ordinary build. Non-zero when a suite fails or when
# any process of the run, a child a suite started included, made a sanitizer report.
# Usage: scripts/sanitize.sh [build-folder] [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-sanitize}
shift || true
./scripts/install-deps.sh --tests
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DQUELTON_SANITIZE=ON >/dev/null
cmake --build "$dir" -- -j"$(nproc)"

source scripts/lib/suite-environment.sh
suite_environment_start

# Each report goes to a file of its own (the name ends in the process id), so that one made by a
# child whose end nobody checks still fails the run. Children that drop root rights write there too.
reports=$TMPDIR/sanitizer-reports
mkdir -m 1777 "$reports"
suppressions=$PWD/scripts/sanitize
common=halt_on_error=1:abort_on_error=0:log_path=$reports/report:print_suppressions=0
export ASAN_OPTIONS=$common:detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1
export LSAN_OPTIONS=suppressions=$suppressions/leaks.supp:print_suppressions=0
export UBSAN_OPTIONS=$common:print_stacktrace=1:suppressions=$suppressions/undefined.supp

status=0
ctest --test-dir "$dir" --output-on-failure --no-tests=error -j"$(nproc)" "$@" || status=$?

shopt -s nullglob
found=("$reports"/report.*)
if ((${#found[@]})); then
  echo "sanitize.sh: ${#found[@]} sanitizer report(s):" >&2
  for report in "${found[@]}"; do
    echo "==== $report" >&2
    cat "$report" >&2
  done
  status=1
fi
exit "$status"
