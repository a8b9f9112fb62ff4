#!/usr/bin/env bash
# Writes docs/screenshot.png: runs the clock under Xvfb with openbox as window manager, with
# ready settings so no start-up question appears, and captures its window with the frame.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

fail() {
  echo "screenshot.sh: $*" >&2
  exit 1
}

# Polls a command every 0.1 s until it succeeds; false after the given number of seconds.
wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 10))
  while ((tries-- > 0)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

./scripts/install-deps.sh
./scripts/build.sh build

bin=build/bin
for file in quelton alarm.wav help.txt about.txt; do
  [[ -f "$bin/$file" ]] || fail "$bin/$file is missing after the build"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quelton-screenshot.XXXXXX")
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The program and its data files, as they sit side by side after an installation.
app="$work/app"
mkdir -p "$app"
cp "$bin/quelton" "$bin/alarm.wav" "$bin"/help*.txt "$bin/about.txt" "$app/"

# alarm.ini: the sound file, the reminder with its one stored trailing space, the end mark; CR LF.
printf '%s\r\n%s\r\n%s\r\n' "$app/alarm.wav" "Switch off stove " "~" >"$app/alarm.ini"

# font.#: one 40-byte record. Name length 11 and "DejaVu Sans" padded to 32 bytes, size 20
# (little-endian 16 bit), style bold, reserved 0, colour 0x000000C0 (dark red, red in the low byte).
{
  printf '\013%s' "DejaVu Sans"
  printf '\000%.0s' {1..20}
  printf '\024\000\001\000\300\000\000\000'
} >"$app/font.#"
[[ $(stat -c %s "$app/font.#") -eq 40 ]] || fail "the font record is not 40 bytes"

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# Xvfb picks a free display itself and writes its number to the given descriptor.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for 10 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
display=$(tr -d '[:space:]' <"$work/display")
export DISPLAY=":$display"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_for 10 wm_ready ||
  fail "openbox did not start on $DISPLAY: $(cat "$work/openbox.log")"

(cd "$app" && exec ./quelton) >"$work/quelton.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")

window_shown() {
  kill -0 "$app_pid" 2>/dev/null || fail "quelton ended early: $(cat "$work/quelton.log")"
  window=$(xdotool search --onlyvisible --name '^Quelton$' 2>/dev/null | head -n 1 || true)
  [[ -n "$window" ]]
}
window=
for ((tries = 0; tries < 200; tries++)); do
  window_shown && break
  sleep 0.1
done
[[ -n "$window" ]] || fail "no Quelton window appeared within 20 s: $(cat "$work/quelton.log")"

# The clock label redraws every 450 ms; give it two ticks so the time, not its design text, shows.
sleep 1

# Crop to the window manager's frame around the client window: the client's absolute
# position and size from xwininfo, widened by the frame extents that openbox publishes.
info=$(xwininfo -id "$window")
field() { sed -n "s/^ *$1: *//p" <<<"$info"; }
X=$(field 'Absolute upper-left X')
Y=$(field 'Absolute upper-left Y')
WIDTH=$(field 'Width')
HEIGHT=$(field 'Height')
[[ -n "$X" && -n "$Y" && -n "$WIDTH" && -n "$HEIGHT" ]] || fail "cannot read the window geometry"
extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
IFS=, read -r left right top bottom <<<"${extents:-0,0,0,0}"
crop_x=$((X - left))
crop_y=$((Y - top))
crop_w=$((WIDTH + left + right))
crop_h=$((HEIGHT + top + bottom))
((crop_x >= 0 && crop_y >= 0 && crop_w > 0 && crop_h > 0)) ||
  fail "odd window geometry ${crop_w}x${crop_h}+${crop_x}+${crop_y}"

import -window root "$work/screen.png"
mkdir -p docs
convert "$work/screen.png" -crop "${crop_w}x${crop_h}+${crop_x}+${crop_y}" +repage "$work/shot.png"
mv "$work/shot.png" docs/screenshot.png
echo "docs/screenshot.png: ${crop_w}x${crop_h} at ${crop_x},${crop_y} on $DISPLAY"
