#!/usr/bin/env bash
# Measures the clock under Xvfb with openbox: the time from starting the process to its first
# shown window over a number of runs (5 unless given), and its resident memory after 10 s.
# Usage: scripts/benchmark.sh [runs]
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=lib/xsession.sh
source "$(dirname "$0")/lib/xsession.sh"

runs=${1:-5}
[[ "$runs" =~ ^[1-9][0-9]{0,3}$ ]] || {
  echo "usage: $0 [runs]   (runs: 1 to 9999, default 5)" >&2
  exit 2
}
memory_after_us=10000000

# Microseconds of the wall clock, read without starting a process (bash 5), so that reading it
# adds nothing to what is measured.
now_us() {
  local t=$EPOCHREALTIME
  echo "${t//[.,]/}"
}
[[ -n "${EPOCHREALTIME:-}" ]] || {
  echo "benchmark.sh: needs bash 5 or later for \$EPOCHREALTIME" >&2
  exit 1
}

# A field of /proc/PID/status in kB ("VmRSS:<tab>   51234 kB"); fails when it is missing.
status_kb() {
  local value
  value=$(awk -v key="$2:" '$1 == key && $3 == "kB" { print $2 }' "/proc/$1/status")
  [[ -n "$value" ]] || xs_fail "no $2 in /proc/$1/status"
  echo "$value"
}

xs_init benchmark
xs_build
xs_prepare_app
xs_start_x

startup_ms=()
for ((run = 1; run <= runs; run++)); do
  started=$(now_us)
  xs_start_app
  xs_wait_window 20
  shown=$(now_us)
  startup_ms+=($(((shown - started + 500) / 1000)))

  if ((run == runs)); then
    running=$(($(now_us) - started))
    if ((running < memory_after_us)); then
      left=$((memory_after_us - running))
      sleep "$((left / 1000000)).$(printf '%06d' $((left % 1000000)))"
    fi
    [[ $(cat "/proc/$XS_APP_PID/comm" 2>/dev/null) == quelton ]] ||
      xs_fail "quelton ended before its memory was read: $(cat "$XS_WORK/quelton.log")"
    rss_kb=$(status_kb "$XS_APP_PID" VmRSS)
    hwm_kb=$(status_kb "$XS_APP_PID" VmHWM)
  fi
  xs_stop_app
done

mapfile -t sorted < <(printf '%s\n' "${startup_ms[@]}" | sort -n)
middle=$((runs / 2))
if ((runs % 2)); then
  median=${sorted[middle]}
else
  median=$(((sorted[middle - 1] + sorted[middle] + 1) / 2))
fi

echo
echo "Quelton under Xvfb + openbox on $DISPLAY, $runs run(s)"
echo "start-up to first shown window, ms (each run: ${startup_ms[*]})"
printf '  %-8s %-8s %-8s\n' min median max
printf '  %-8s %-8s %-8s\n' "${sorted[0]}" "$median" "${sorted[runs - 1]}"
echo "resident memory after $((memory_after_us / 1000000)) s of running, kB"
printf '  %-8s %-8s\n' VmRSS VmHWM
printf '  %-8s %-8s\n' "$rss_kb" "$hwm_kb"
