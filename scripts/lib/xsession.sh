# shellcheck shell=bash
# Shared by the scripts that run the clock on a private X server: building it, a temporary
# folder with the program and ready data files, Xvfb with openbox, waiting for the window, and
# cleaning up. Source it, then call xs_init with the script's name.

XS_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
XS_BIN="$XS_ROOT/build/bin"
XS_NAME=
XS_WORK=      # the temporary folder, removed at exit
XS_APP=       # the program's folder inside it
XS_APP_PID=   # the running clock, once xs_start_app has started it
XS_WINDOW=    # its window, once xs_wait_window has found it
XS_PIDS=()    # everything started here, stopped in reverse order at exit

xs_fail() {
  echo "$XS_NAME: $*" >&2
  exit 1
}

# Polls a command every 0.1 s until it succeeds; false after the given number of seconds.
xs_wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 10))
  while ((tries-- > 0)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

xs_cleanup() {
  local i
  for ((i = ${#XS_PIDS[@]} - 1; i >= 0; i--)); do
    kill "${XS_PIDS[i]}" 2>/dev/null || true
    wait "${XS_PIDS[i]}" 2>/dev/null || true
  done
  [[ -n "$XS_WORK" ]] && rm -rf "$XS_WORK"
}

# Names the script in messages, makes the temporary folder and arms the cleanup.
xs_init() {
  XS_NAME=$1
  XS_WORK=$(mktemp -d "${TMPDIR:-/tmp}/quelton-$XS_NAME.XXXXXX")
  trap xs_cleanup EXIT
  trap 'exit 130' INT TERM
}

# Installs what is missing (the X server and its tools are among the test packages) and builds
# the program alone into the folder "build".
xs_build() {
  (cd "$XS_ROOT" && ./scripts/install-deps.sh --tests && ./scripts/build.sh --program build)
  local file
  for file in quelton alarm.wav help.txt about.txt; do
    [[ -f "$XS_BIN/$file" ]] || xs_fail "$XS_BIN/$file is missing after the build"
  done
}

# The program and its data files, as they sit side by side after an installation, with
# settings ready so that no start-up question appears. The clock's font is DejaVu Sans 20 pt
# bold in dark red; with --first-start-font it is the one a new user's first start leaves, the
# font chooser's opening choice confirmed (the design's font, 8 pt, in the window text colour).
xs_prepare_app() {
  XS_APP="$XS_WORK/app"
  mkdir -p "$XS_APP"
  cp "$XS_BIN/quelton" "$XS_BIN/alarm.wav" "$XS_BIN"/help*.txt "$XS_BIN/about.txt" "$XS_APP/"

  # alarm.ini: the sound file, the reminder with its one stored trailing space, the end mark;
  # CR LF.
  printf '%s\r\n%s\r\n%s\r\n' "$XS_APP/alarm.wav" "Switch off stove " "~" >"$XS_APP/alarm.ini"

  # font.#: one 40-byte record. The name's length and the name padded to 32 bytes, the size
  # (little-endian 16 bit), the style bits, reserved 0, the colour (little-endian: 0x000000C0 is
  # dark red, red in the low byte; 0x80000008 the system's window text colour).
  if [[ "${1:-}" == --first-start-font ]]; then
    {
      printf '\015%s' "MS Sans Serif"
      printf '\000%.0s' {1..18}
      printf '\010\000\000\000\010\000\000\200'
    } >"$XS_APP/font.#"
  else
    {
      printf '\013%s' "DejaVu Sans"
      printf '\000%.0s' {1..20}
      printf '\024\000\001\000\300\000\000\000'
    } >"$XS_APP/font.#"
  fi
  [[ $(stat -c %s "$XS_APP/font.#") -eq 40 ]] || xs_fail "the font record is not 40 bytes"
}

# Starts Xvfb on a free display with openbox as its window manager and exports DISPLAY. With
# --no-animation openbox restores a minimised window at once instead of animating its frame
# for some 60 ms, so that timings show the program and not the window manager.
xs_start_x() {
  local openbox_args=(--sm-disable)
  if [[ "${1:-}" == --no-animation ]]; then
    local config="$XS_WORK/openbox-rc.xml"
    sed 's|<animateIconify>yes</animateIconify>|<animateIconify>no</animateIconify>|' \
      /etc/xdg/openbox/rc.xml >"$config"
    grep -q '<animateIconify>no</animateIconify>' "$config" ||
      xs_fail "cannot turn off openbox's animation in /etc/xdg/openbox/rc.xml"
    openbox_args+=(--config-file "$config")
  fi
  export XDG_RUNTIME_DIR="$XS_WORK/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY

  # Xvfb picks a free display itself and writes its number to the given descriptor.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$XS_WORK/display" \
    2>"$XS_WORK/xvfb.log" &
  XS_PIDS+=($!)
  xs_wait_for 10 test -s "$XS_WORK/display" ||
    xs_fail "Xvfb did not start: $(cat "$XS_WORK/xvfb.log")"
  DISPLAY=":$(tr -d '[:space:]' <"$XS_WORK/display")"
  export DISPLAY

  openbox "${openbox_args[@]}" >"$XS_WORK/openbox.log" 2>&1 &
  XS_PIDS+=($!)
  xs_wait_for 10 xs_wm_ready ||
    xs_fail "openbox did not start on $DISPLAY: $(cat "$XS_WORK/openbox.log")"
}

xs_wm_ready() {
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
}

# Variables the clock starts with (NAME=value ...), e.g. a fake wall clock.
XS_APP_ENV=()

# Starts the clock from its folder; its output goes to quelton.log in the temporary folder.
xs_start_app() {
  (cd "$XS_APP" && exec env "${XS_APP_ENV[@]}" ./quelton) >"$XS_WORK/quelton.log" 2>&1 &
  XS_APP_PID=$!
  XS_PIDS+=("$XS_APP_PID")
  XS_WINDOW=
}

# Stops the clock that xs_start_app started.
xs_stop_app() {
  [[ -n "$XS_APP_PID" ]] || return 0
  kill "$XS_APP_PID" 2>/dev/null || true
  wait "$XS_APP_PID" 2>/dev/null || true
  local kept=() pid
  for pid in "${XS_PIDS[@]}"; do
    [[ "$pid" == "$XS_APP_PID" ]] || kept+=("$pid")
  done
  XS_PIDS=("${kept[@]}")
  XS_APP_PID=
}

# Waits until the clock's window is mapped and viewable, polling as often as xdotool allows
# (a few milliseconds a call); sets XS_WINDOW. Fails when the clock ends first or after the
# given number of seconds.
xs_wait_window() {
  local seconds=$1 deadline
  deadline=$((SECONDS + seconds))
  while ((SECONDS <= deadline)); do
    kill -0 "$XS_APP_PID" 2>/dev/null ||
      xs_fail "quelton ended early: $(cat "$XS_WORK/quelton.log")"
    XS_WINDOW=$(xdotool search --onlyvisible --name '^Quelton$' 2>/dev/null | head -n 1 || true)
    [[ -n "$XS_WINDOW" ]] && return 0
  done
  xs_fail "no Quelton window appeared within $seconds s: $(cat "$XS_WORK/quelton.log")"
}

# Stops one process that was started here and recorded in XS_PIDS, and forgets it.
xs_stop_pid() {
  local stopped=$1 kept=() pid
  kill "$stopped" 2>/dev/null || true
  wait "$stopped" 2>/dev/null || true
  for pid in "${XS_PIDS[@]}"; do
    [[ "$pid" == "$stopped" ]] || kept+=("$pid")
  done
  XS_PIDS=("${kept[@]}")
}

# The variables that start the clock on a fake wall clock (libfaketime, any FAKETIME value)
# whose timers still run on the real monotonic clock.
xs_faketime_env() {
  local library
  library=$(dpkg -L libfaketime 2>/dev/null | grep '/libfaketime.so.1$' | head -n 1)
  [[ -n "$library" ]] || xs_fail "libfaketime.so.1 is not installed"
  XS_APP_ENV=(LD_PRELOAD="$library" FAKETIME_DONT_FAKE_MONOTONIC=1 "$@")
}

# Where a person clicks in the clock's window (window coordinates, below its 19 px menu bar):
# the File menu, "Done" in the alarm panel, "Kill Alarm".
XS_MENU_BAR=19
XS_FILE_MENU=(14 10)
XS_DONE=(44 $((XS_MENU_BAR + 88)))
# shellcheck disable=SC2034 # used by the scripts that source this file
XS_KILL_ALARM=(148 $((XS_MENU_BAR + 12)))

# Sets the alarm as a person does: File > Set Alarm opens the panel at the current minute plus
# one, and "Done" arms it.
xs_set_alarm() {
  local window=$1
  xdotool mousemove --window "$window" "${XS_FILE_MENU[@]}" click 1
  sleep 0.3
  xdotool key --window "$window" Down Return
  sleep 0.3
  xdotool mousemove --window "$window" "${XS_DONE[@]}" click 1
  sleep 0.3
}
