#!/usr/bin/env bash
# Builds the fuzzer of the wave chunk walk and the sound reader (clang, libFuzzer, in build-fuzz)
# and runs it for the given minutes on the given workers (2 by default), each input allowed one
# second: an input that takes longer counts as a finding, as a crash does. It starts from the
# committed seeds and the inputs that once hung (fuzz/corpus), grows its own corpus in
# build-fuzz/corpus, and leaves what it finds in build-fuzz/findings. A finding worth keeping
# goes into fuzz/corpus/hangs, which the ordinary suite replays.
# Usage: scripts/fuzz.sh MINUTES [WORKERS]
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ $# -lt 1 || $# -gt 2 || ! "$1" =~ ^[0-9]+$ || "$1" -eq 0 || ! "${2:-1}" =~ ^[0-9]+$ || "${2:-1}" -eq 0 ]]; then
  echo "usage: $0 MINUTES [WORKERS]" >&2
  exit 2
fi
minutes=$1
workers=${2:-2}

# shellcheck source=lib/apt.sh
source scripts/lib/apt.sh
apt_install_missing clang libclang-rt-14-dev cmake ninja-build pkg-config libsndfile1 libsndfile1-dev

dir=build-fuzz
cmake -S fuzz -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$dir"
mkdir -p "$dir/corpus" "$dir/findings"

# Fork mode goes on past a finding, so one run tells how many there are.
"$dir/wave_fuzzer" "$dir/corpus" fuzz/corpus/seeds fuzz/corpus/hangs \
  -fork="$workers" -ignore_timeouts=1 -ignore_crashes=1 -ignore_ooms=1 \
  -timeout=1 -max_total_time=$((minutes * 60)) \
  -dict=fuzz/wave.dict -artifact_prefix="$dir/findings/" \
  2>&1 | tee "$dir/fuzz.log"

found=$(find "$dir/findings" -type f | wc -l)
echo "Findings in $dir/findings: $found"
