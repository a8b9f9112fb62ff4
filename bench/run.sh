#!/usr/bin/env bash
# The benchmark (not a test): measures the clock against a bare Qt 6 Widgets floor program, the
# same floor drawing the clock's menu bar and texts before it maps (and with --peer against GNOME
# Clocks) in one run on a private X server, and prints one table: launch to the first mapped
# window, memory after 10 s and 120 s, idle CPU and context switches per thread over 60 s (the
# clock also with an alarm armed), the main threads' wake-ups under strace, and for the clock
# alone the timing of real alarms. bench/README.md describes the method.
# Usage: bench/run.sh [--peer] [--trials N] [--alarms-only]
set -euo pipefail

BENCH=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=../scripts/lib/xsession.sh
source "$BENCH/../scripts/lib/xsession.sh"

usage() {
  echo "usage: $0 [--peer] [--trials N] [--alarms-only]   (N alarms, 5 to 99, default 10)" >&2
  exit 2
}
peer=0
trials=10
alarms_only=0
while (($#)); do
  case $1 in
    --peer) peer=1 ;;
    --alarms-only) alarms_only=1 ;;
    --trials)
      if ! [[ "${2:-}" =~ ^[0-9]{1,2}$ ]] || (($2 < 5)); then usage; fi
      trials=$2
      shift
      ;;
    *) usage ;;
  esac
  shift
done
[[ -n "${EPOCHREALTIME:-}" ]] || {
  echo "bench: needs bash 5 or later for \$EPOCHREALTIME" >&2
  exit 1
}

launch_rounds=7      # measured launches of each program, after one warm-up
memory_at=10         # seconds after the window: RSS, private dirty, start of the CPU window
cpu_until=70         # end of the 60 s CPU window
growth_at=120        # RSS again
strace_from=75       # the main threads' wake-ups are counted under strace from here ...
strace_for=20        # ... for this many seconds, after the CPU window
sample_rate=44100
tone_seconds=1       # the alarm sound of the trials

# --- preparation: packages, builds, the programs' folders, X and sound -------------------------

xs_init bench
# The table alone goes to standard output.
"$BENCH/install-deps.sh" >&2
xs_build >&2
OUT="$XS_ROOT/build/bench"
mkdir -p "$OUT"
cmake -S "$BENCH/floor" -B "$OUT/floor" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
cmake --build "$OUT/floor" >&2
FLOOR="$OUT/floor/floor"
MAPWATCH="$OUT/mapwatch"
SINKWATCH="$OUT/sinkwatch"
gcc -O2 -Wall -Wextra -o "$MAPWATCH" "$BENCH/mapwatch.c" -lxcb
gcc -O2 -Wall -Wextra -o "$SINKWATCH" "$BENCH/sinkwatch.c"

xs_prepare_app
# Freshly copied pages stay dirty in the page cache until written back, and smaps counts them as
# the process's private dirty memory: the copies are written out first.
sync "$XS_APP"/*
# The clock with an alarm armed runs from a folder of its own, beside the first.
XS_ARMED="$XS_WORK/armed"
cp -r "$XS_APP" "$XS_ARMED"
sync "$XS_ARMED"/*
xs_start_x --no-animation
export TMPDIR="$XS_WORK"

# Every program gets the same private session bus, as on a desktop; GNOME Clocks needs one.
dbus-daemon --session --nofork --address="unix:path=$XS_WORK/bus" --print-address=3 \
  3>"$XS_WORK/bus.address" >"$XS_WORK/bus.log" 2>&1 &
XS_PIDS+=($!)
xs_wait_for 10 test -s "$XS_WORK/bus.address" || xs_fail "the session bus did not start"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XS_WORK/bus"

# The run's own sound server with a null sink, started the way the test suites start theirs.
sound=0
if [[ -f "$XS_ROOT/scripts/lib/pulse.sh" ]]; then
  # shellcheck source=../scripts/lib/pulse.sh
  source "$XS_ROOT/scripts/lib/pulse.sh"
  pulse_start || xs_fail "the sound server did not start"
  trap 'pulse_stop; xs_cleanup' EXIT
  sound=1
fi

PEER_HOME="$XS_WORK/peer-home"
mkdir -p "$PEER_HOME"/{config,data,cache}

programs=(quelton floor menufloor)
((peer)) && programs+=(clocks)

faketime_lib=$(dpkg -L libfaketime | grep '/libfaketime.so.1$' | head -n 1)
[[ -n "$faketime_lib" ]] || xs_fail "libfaketime.so.1 not found"

# Starts a program through the watcher, which writes the launch time to the given file; sets
# STARTED_PID (the program itself).
start_program() {
  local name=$1 result=$2
  rm -f "$result"
  case $name in
    quelton)
      (cd "$XS_APP" && exec "$MAPWATCH" launch Quelton "$result" 30 -- ./quelton) \
        >>"$XS_WORK/quelton.log" 2>&1 &
      ;;
    floor)
      (cd "$XS_WORK" && exec "$MAPWATCH" launch Floor "$result" 30 -- "$FLOOR") \
        >>"$XS_WORK/floor.log" 2>&1 &
      ;;
    menufloor)
      (cd "$XS_WORK" && exec "$MAPWATCH" launch "Menu floor" "$result" 30 -- "$FLOOR" --menus) \
        >>"$XS_WORK/menufloor.log" 2>&1 &
      ;;
    armed)
      # A second clock whose wall clock reads about 3 AM, so that the alarm the panel offers
      # (the next minute), switched to PM, lies twelve hours ahead and stays armed all through.
      local fake_offset
      fake_offset=$(printf '%+d' $(($(date -d 'today 03:00:30' +%s) - $(date +%s))))
      (cd "$XS_ARMED" && exec env LD_PRELOAD="$faketime_lib" FAKETIME="$fake_offset" \
        FAKETIME_DONT_FAKE_MONOTONIC=1 "$MAPWATCH" launch Quelton "$result" 30 -- ./quelton) \
        >>"$XS_WORK/armed.log" 2>&1 &
      ;;
    clocks)
      (cd "$PEER_HOME" && exec env GSK_RENDERER=cairo GSETTINGS_BACKEND=memory HOME="$PEER_HOME" \
        XDG_CONFIG_HOME="$PEER_HOME/config" XDG_DATA_HOME="$PEER_HOME/data" \
        XDG_CACHE_HOME="$PEER_HOME/cache" \
        "$MAPWATCH" launch Clocks "$result" 60 -- gnome-clocks) >>"$XS_WORK/clocks.log" 2>&1 &
      ;;
  esac
  STARTED_PID=$!
  XS_PIDS+=("$STARTED_PID")
}

# Waits for the watcher's answer; prints "MS WINDOW".
launch_result() {
  local name=$1 result=$2
  xs_wait_for 90 test -s "$result" || xs_fail "$name: the watcher gave no answer"
  local answer
  answer=$(<"$result")
  [[ "$answer" =~ ^[0-9.]+\ [0-9]+$ ]] ||
    xs_fail "$name: no window ($answer): $(tail -n 5 "$XS_WORK/$name.log")"
  echo "$answer"
}

# Sleeps until the given second (of $EPOCHREALTIME) has passed.
sleep_until() {
  local left
  left=$(awk -v t="$1" -v now="$EPOCHREALTIME" 'BEGIN { d = t - now; print (d > 0 ? d : 0) }')
  sleep "$left"
}

# The smallest of a list of numbers separated by spaces.
min_of() {
  tr ' ' '\n' <<<"$1" | grep . | sort -g | head -n 1
}

# The median of a list of numbers separated by spaces.
median() {
  tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 }
    END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

# A field of /proc/PID/smaps_rollup in kB.
rollup_kb() {
  awk -v key="$2:" '$1 == key { print $2; found = 1 } END { exit !found }' \
    "/proc/$1/smaps_rollup" || xs_fail "no $2 in /proc/$1/smaps_rollup"
}

# One line per thread: id, name, time on the CPU in ns, context switches (voluntary and not).
threads_snapshot() {
  local pid=$1 task tid name runtime switches
  for task in /proc/"$pid"/task/*; do
    tid=${task##*/}
    name=$(tr ' ' '_' <"$task/comm" 2>/dev/null) || continue
    if [[ -r "$task/schedstat" ]]; then
      read -r runtime _ <"$task/schedstat" || continue
    else
      # Fields 14 and 15 of stat, after the name in parentheses: user and system ticks.
      runtime=$(sed 's/.*) //' "$task/stat" | awk -v tick="$(getconf CLK_TCK)" \
        '{ printf "%.0f", ($12 + $13) * 1e9 / tick }') || continue
    fi
    switches=$(awk '/^(non)?voluntary_ctxt_switches:/ { n += $2 } END { print n }' \
      "$task/status" 2>/dev/null) || continue
    echo "$tid $name $runtime $switches"
  done
}

# --- launch to the first mapped window ---------------------------------------------------------

if ((!alarms_only)); then

declare -A launches=()
echo "bench: launching each of ${programs[*]} $((launch_rounds + 1)) times" >&2
for ((round = 0; round <= launch_rounds; round++)); do
  for name in "${programs[@]}"; do
    start_program "$name" "$XS_WORK/launch.$name"
    answer=$(launch_result "$name" "$XS_WORK/launch.$name")
    ms=${answer% *}
    xs_stop_pid "$STARTED_PID"
    ((round == 0)) || launches[$name]+="$ms "
  done
done

# --- memory and idle CPU, all programs side by side ---------------------------------------------

echo "bench: ${programs[*]} and a clock with an alarm armed side by side for $growth_at s of idle" >&2
declare -A idle_pid=()
# The armed clock first: its alarm is set as a person sets it (File > Set Alarm, AM to PM,
# Done) before the others start, so that no click lands in the idle window.
ampm=(140 $((XS_MENU_BAR + 58)))   # the AM/PM label in the alarm panel
start_program armed "$XS_WORK/idle.armed"
idle_pid[armed]=$STARTED_PID
answer=$(launch_result armed "$XS_WORK/idle.armed")
armed_window=${answer#* }
xdotool mousemove --window "$armed_window" "${XS_FILE_MENU[@]}" click 1
sleep 0.3
xdotool key --window "$armed_window" Down Return
sleep 0.3
xdotool mousemove --window "$armed_window" "${ampm[@]}" click 1
sleep 0.3
xdotool mousemove --window "$armed_window" "${XS_DONE[@]}" click 1
sleep 0.3
for name in "${programs[@]}"; do
  start_program "$name" "$XS_WORK/idle.$name"
  idle_pid[$name]=$STARTED_PID
done
for name in "${programs[@]}"; do
  launch_result "$name" "$XS_WORK/idle.$name" >/dev/null
done
shown=$EPOCHREALTIME

declare -A rss10=() dirty10=() rss120=()
sleep_until "$(awk -v t="$shown" -v d="$memory_at" 'BEGIN { printf "%.6f", t + d }')"
for name in "${programs[@]}"; do
  rss10[$name]=$(rollup_kb "${idle_pid[$name]}" Rss)
  # shellcheck disable=SC2034 # read through a name reference when the table is printed
  dirty10[$name]=$(rollup_kb "${idle_pid[$name]}" Private_Dirty)
  threads_snapshot "${idle_pid[$name]}" >"$XS_WORK/threads0.$name"
done
threads_snapshot "${idle_pid[armed]}" >"$XS_WORK/threads0.armed"
sleep_until "$(awk -v t="$shown" -v d="$cpu_until" 'BEGIN { printf "%.6f", t + d }')"
for name in "${programs[@]}" armed; do
  threads_snapshot "${idle_pid[$name]}" >"$XS_WORK/threads1.$name"
done
# The main thread of each (its id is the process's) under strace: every wait for input (a poll
# with a timeout other than 0; the X library's polls for room to write are not waits) and those
# that ended by their timeout, a timer's wake-up.
sleep_until "$(awk -v t="$shown" -v d="$strace_from" 'BEGIN { printf "%.6f", t + d }')"
strace_pids=()
for name in "${programs[@]}" armed; do
  timeout -s INT "$strace_for" strace -qq -e trace=poll,ppoll -p "${idle_pid[$name]}" \
    -o "$XS_WORK/strace.$name" 2>/dev/null &
  strace_pids+=($!)
done
for pid in "${strace_pids[@]}"; do wait "$pid" || true; done
sleep_until "$(awk -v t="$shown" -v d="$growth_at" 'BEGIN { printf "%.6f", t + d }')"
for name in "${programs[@]}"; do
  rss120[$name]=$(rollup_kb "${idle_pid[$name]}" Rss)
  xs_stop_pid "${idle_pid[$name]}"
done
xs_stop_pid "${idle_pid[armed]}"

# Per thread over the CPU window: "name cpu_ms switches"; a thread that started in it counts
# from zero.
thread_deltas() {
  awk 'NR == FNR { cpu[$1] = $3; sw[$1] = $4; next }
       { printf "%s %.1f %d\n", $2, ($3 - cpu[$1]) / 1e6, $4 - sw[$1] }' \
    "$XS_WORK/threads0.$1" "$XS_WORK/threads1.$1"
}
declare -A cpu_ms=() switches=() waits=() timer_wakes=()
for name in "${programs[@]}" armed; do
  read -r "waits[$name]" "timer_wakes[$name]" < <(awk -v secs="$strace_for" '
    /poll\(/ && !/POLLOUT/ && !/, 0\) += / && !/, \{tv_sec=0, tv_nsec=0\}/ {
      w++; if (/= 0 \(Timeout\)/) t++ }
    END { printf "%.2f %.2f\n", w / secs, t / secs }' "$XS_WORK/strace.$name" 2>/dev/null ||
    echo "- -")
  thread_deltas "$name" >"$XS_WORK/threads.$name"
  totals=$(awk '{ c += $2; s += $3 } END { printf "%.1f %d\n", c, s }' "$XS_WORK/threads.$name")
  cpu_ms[$name]=${totals% *}
  switches[$name]=${totals#* }
done

fi

# --- alarm trials (the clock alone) --------------------------------------------------------------

# A square wave: every sample is loud, so any silence recorded while it rings is the player's.
write_tone() {
  local file=$1 frames data_bytes
  frames=$((sample_rate * tone_seconds))
  data_bytes=$((frames * 2))
  le32() {
    printf '%b' "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) \
      $((($1 >> 16) & 255)) $((($1 >> 24) & 255)))"
  }
  local period="" i
  for ((i = 0; i < 50; i++)); do period+='\x00\x40'; done
  for ((i = 0; i < 50; i++)); do period+='\x00\xc0'; done
  {
    printf 'RIFF'; le32 $((36 + data_bytes)); printf 'WAVEfmt '
    le32 16; printf '\x01\x00\x01\x00'; le32 "$sample_rate"; le32 $((sample_rate * 2))
    printf '\x02\x00\x10\x00data'; le32 "$data_bytes"
    for ((i = 0; i < frames / 100; i++)); do printf '%b' "$period"; done
  } >"$file"
}

# Where the clock's window shows "Kill Alarm": a band of its top right corner, above the time,
# that is plain window background until the button appears (window coordinates).
band=(126 0 56 34)

alarm_rows=()
alarm_note=
rss_ringing=()   # the clock's RSS after each ringing, kB
if ((!sound)); then
  alarm_note="no sound server helper (scripts/lib/pulse.sh) in this tree: alarm trials skipped"
else
  echo "bench: $trials alarms in one run of the clock" >&2
  TRIAL="$XS_WORK/trial"
  mkdir -p "$TRIAL"
  cp "$XS_BIN/quelton" "$XS_BIN"/help*.txt "$XS_BIN/about.txt" "$XS_APP/font.#" "$TRIAL/"
  write_tone "$TRIAL/tone.wav"
  printf '%s\r\n%s\r\n%s\r\n' "$TRIAL/tone.wav" "Benchmark " "~" >"$TRIAL/alarm.ini"
  sync "$TRIAL"/*

  mkfifo "$XS_WORK/monitor"
  # Appending, so that emptying the list between trials leaves no hole in it.
  "$SINKWATCH" "$sample_rate" <"$XS_WORK/monitor" >>"$XS_WORK/sink.events" &
  XS_PIDS+=($!)
  parec -d "$QUELTON_PULSE_SINK.monitor" --raw --format=s16le --channels=1 \
    --rate="$sample_rate" --latency-msec=2 >"$XS_WORK/monitor" 2>"$XS_WORK/parec.log" &
  XS_PIDS+=($!)

  # The clock's wall clock is the real one plus an offset that libfaketime reads from a file
  # (again at most a second after it changes); the monotonic clock of its timers stays real.
  # Before each alarm the offset jumps forward to $lead s before a whole minute, so that the
  # real time of that minute is known to the microsecond.
  faketime_file="$TRIAL/faketime"
  lead=9      # seconds from the jump to the alarm minute: the jump read, set, minimise
  offset=0
  # The panel's prefill stays on the current hour at minute 59, so no alarm is set for a whole
  # hour (local time, whatever the zone's offset).
  zone=$(date +%z)
  zone_s=$(( (${zone:0:1}1) * (10#${zone:1:2} * 3600 + 10#${zone:3:2} * 60) ))
  next_alarm() {
    local now=$EPOCHREALTIME
    read -r offset alarm_real <<<"$(awk -v now="$now" -v off="$offset" -v lead="$lead" \
      -v zone="$zone_s" 'BEGIN {
      minute = (int((now + off + lead + 1) / 60) + 1) * 60
      if (int((minute + zone) / 60) % 60 == 0) minute += 60
      off = minute - lead - now
      printf "%+.6f %.6f\n", off, minute - off }')"
    # Replaced whole, so that the clock never reads half an offset.
    echo "$offset" >"$faketime_file.new"
    mv -f "$faketime_file.new" "$faketime_file"
  }
  next_alarm
  rm -f "$XS_WORK/trial.window"
  (cd "$TRIAL" && exec env LD_PRELOAD="$faketime_lib" FAKETIME_TIMESTAMP_FILE="$faketime_file" \
    FAKETIME_CACHE_DURATION=1 FAKETIME_DONT_FAKE_MONOTONIC=1 \
    "$MAPWATCH" launch Quelton "$XS_WORK/trial.window" 30 -- ./quelton) \
    >>"$XS_WORK/trial.log" 2>&1 &
  pid=$!
  XS_PIDS+=("$pid")
  answer=$(launch_result trial "$XS_WORK/trial.window")
  window=${answer#* }
  trial_alive() {
    kill -0 "$pid" 2>/dev/null ||
      xs_fail "alarm $trial: quelton ended $1: $(tail -n 5 "$XS_WORK/trial.log")"
  }

  for ((trial = 1; trial <= trials; trial++)); do
    if ((trial > 1)); then
      next_alarm
      sleep 1.5   # libfaketime reads the new offset
    fi
    trial_alive "before the alarm was set"
    xs_set_alarm "$window"
    trial_alive "while the alarm was set"

    "$MAPWATCH" ring "$window" "${band[@]}" $((lead + 20)) >"$XS_WORK/ring.out" 2>&1 &
    watcher=$!
    XS_PIDS+=("$watcher")
    xs_wait_for 5 grep -q ready "$XS_WORK/ring.out" || xs_fail "alarm $trial: no ring watcher"
    xdotool windowminimize "$window"

    # Rings: let it loop three times, then press Kill Alarm and hear it end.
    sleep_until "$(awk -v t="$alarm_real" 'BEGIN { printf "%.6f", t + 3.6 }')"
    xdotool mousemove --window "$window" "${XS_KILL_ALARM[@]}" click 1
    sleep 1.5
    xs_stop_pid "$watcher"
    trial_alive "while it rang"
    rss_ringing+=("$(rollup_kb "$pid" Rss)")
    alarm_rows+=("$(awk -v m="$alarm_real" -v rate="$sample_rate" -v tone="$tone_seconds" '
      FNR == 1 { file++ }
      file == 1 && $1 == "restored" { tick = $2 / 1e3 - m * 1e3 }
      file == 1 && $1 == "changed" { kill = $2 / 1e3 - m * 1e3 }
      file == 2 && $2 / 1e6 >= m - 1 {
        if ($1 == "on" && first == "") { first = $2 / 1e3 - m * 1e3; start = $3 }
        if ($1 == "on" && off != "") { gap = $3 - off; silent += gap; if (gap > worst) worst = gap }
        if ($1 == "off") off = $3
      }
      function shown(v) { return v == "" ? "-" : sprintf("%.1f", v) }
      END {
        plays = (first == "" || off == "") ? 0 : int((off - start - silent) / (rate * tone) + 0.5)
        printf "%s %s %s %s %d\n", shown(tick), shown(kill), shown(first),
          (plays > 1 ? sprintf("%.1f", worst * 1000 / rate) : "-"), plays
      }' "$XS_WORK/ring.out" "$XS_WORK/sink.events")")
    # The sink's events of this alarm are read; the next one starts on a fresh list.
    : >"$XS_WORK/sink.events"
  done
  xs_stop_pid "$pid"
fi

# --- the table -----------------------------------------------------------------------------------

# Three decimals: a budget such as 1.02 is read from the ratio itself, not from a rounding of it.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "-" }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

if ((!alarms_only)); then

declare -A launch_ms=()
for name in "${programs[@]}"; do
  launch_ms[$name]=$(median "${launches[$name]}")
done

echo
echo "Quelton benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, Xvfb + openbox on $DISPLAY"
header="| figure | quelton | floor | quelton/floor | menu floor | quelton/menu floor |"
rule="|---|---:|---:|---:|---:|---:|"
((peer)) && header+=" GNOME Clocks | quelton/Clocks |" && rule+="---:|---:|"
echo "$header"
echo "$rule"
# row LABEL VALUE...: one value per program, in the order quelton, floor, menu floor,
# GNOME Clocks. The ratios are of the values given; row_format, when a caller sets it, names the
# function that shows each value in the table.
plain() { printf '%s' "$1"; }
row() {
  local label=$1 q=$2 f=$3 m=$4 c=${5:-} show=${row_format:-plain} line
  line="| $label | $($show "$q") | $($show "$f") | $(ratio "$q" "$f") | $($show "$m") | $(ratio "$q" "$m") |"
  ((peer)) && line+=" $($show "$c") | $(ratio "$q" "$c") |"
  echo "$line"
}
# The figure of each program, in the table's order.
figures() {
  local -n of=$1
  local name
  for name in quelton floor menufloor clocks; do
    printf '%s\n' "${of[$name]:-}"
  done
}
# row_mb LABEL KB: a memory figure shown in MB, its ratios taken from the kB readings.
row_mb() {
  local -n kb=$2
  local row_format=mb
  row "$1" "${kb[quelton]}" "${kb[floor]}" "${kb[menufloor]}" "${kb[clocks]:-}"
}
declare -A growth_kb=()
# shellcheck disable=SC2034 # read through a name reference in figures
for name in "${programs[@]}"; do growth_kb[$name]=$((rss120[$name] - rss10[$name])); done
mapfile -t v < <(figures launch_ms)
row "launch to mapped window, ms (median of $launch_rounds)" "${v[@]}"
row_mb "RSS after $memory_at s, MB" rss10
row_mb "private dirty after $memory_at s, MB" dirty10
row_mb "RSS after $growth_at s, MB" rss120
mapfile -t v < <(figures growth_kb)
line="| RSS growth $memory_at s to $growth_at s, kB | ${v[0]} | ${v[1]} | | ${v[2]} | |"
((peer)) && line+=" ${v[3]} | |"
echo "$line"
mapfile -t v < <(figures cpu_ms)
row "CPU time over $((cpu_until - memory_at)) s idle, ms" "${v[@]}"
mapfile -t v < <(figures switches)
row "context switches over $((cpu_until - memory_at)) s idle" "${v[@]}"
mapfile -t v < <(figures waits)
row "main thread's waits a second (strace, $strace_for s)" "${v[@]}"
mapfile -t v < <(figures timer_wakes)
row "main thread's timer wake-ups a second (strace)" "${v[@]}"

echo
echo "quelton with an alarm armed (twelve hours ahead) over the same idle window: CPU ${cpu_ms[armed]} ms ($(ratio "${cpu_ms[armed]}" "${cpu_ms[floor]}") of the floor's), context switches ${switches[armed]} ($(ratio "${switches[armed]}" "${switches[floor]}") of the floor's); under strace its main thread waits ${waits[armed]} times a second, ${timer_wakes[armed]} of them timer wake-ups"
echo "launch ratio of quelton: $(ratio "${launch_ms[quelton]}" "${launch_ms[floor]}") of the bare floor's median, $(ratio "${launch_ms[quelton]}" "${launch_ms[menufloor]}") of the menu floor's median, $(ratio "$(min_of "${launches[quelton]}")" "$(min_of "${launches[menufloor]}")") of its fastest"
echo "launches, ms: $(for n in "${programs[@]}"; do printf '%s: %s; ' "$n" "${launches[$n]% }"; done)"
echo "per thread over the idle window (name CPU-ms switches; threads with none left out):"
for name in "${programs[@]}" armed; do
  echo "  $name: $(awk '$2 > 0 || $3 > 0 { printf "%s %s %s; ", $1, $2, $3 }' "$XS_WORK/threads.$name")"
done


fi

echo
if [[ -n "$alarm_note" ]]; then
  echo "alarms: $alarm_note"
else
  echo "Alarms (quelton, $trials in one run; ms from the start of the alarm minute)"
  echo "| trial | ringing tick (window restored) | \"Kill Alarm\" shown | first sound at the sink | longest silence between play-throughs | play-throughs heard | RSS after, kB |"
  echo "|---:|---:|---:|---:|---:|---:|---:|"
  for ((i = 0; i < ${#alarm_rows[@]}; i++)); do
    read -r tick kill first gap plays <<<"${alarm_rows[i]}"
    echo "| $((i + 1)) | $tick | $kill | $first | $gap | $plays | ${rss_ringing[i]} |"
  done
fi
