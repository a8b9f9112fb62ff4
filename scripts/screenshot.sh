#!/usr/bin/env bash
# Writes docs/screenshot.png: runs the clock under Xvfb with openbox as window manager and
# captures its window with the frame, as a new user sees it after the first start (the font
# chooser's opening choice kept: 8 pt), with settings ready so that no start-up question appears.
# With --ringing it writes docs/screenshot-ringing.png instead: the clock starts on a fake wall
# clock a few seconds before a minute, the alarm is set for that minute through the window, and
# the capture shows it ringing, reminder and "Kill Alarm" in view. With --chosen-font the clock
# shows a font chosen in File > Set Font (DejaVu Sans 20 pt bold, dark red), and the file's name
# ends in -chosen-font. With --dark it writes docs/screenshot-dark.png: the clock on Qt's GTK 3
# theme with GNOME's dark Adwaita, its alarm panel open.
# Usage: scripts/screenshot.sh [--ringing | --dark] [--chosen-font]
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=lib/xsession.sh
source "$(dirname "$0")/lib/xsession.sh"

ringing=0
dark=0
font=--first-start-font
name=screenshot
while (($#)); do
  case $1 in
    --ringing) ringing=1 ;;
    --dark) dark=1 ;;
    --chosen-font) font= ;;
    *)
      echo "usage: $0 [--ringing | --dark] [--chosen-font]" >&2
      exit 2
      ;;
  esac
  shift
done
if ((ringing && dark)); then
  echo "usage: $0 [--ringing | --dark] [--chosen-font]" >&2
  exit 2
fi
((ringing == 0)) || name+=-ringing
((dark == 0)) || name+=-dark
[[ -n "$font" ]] || name+=-chosen-font

xs_init screenshot
xs_build
xs_prepare_app ${font:+"$font"}
xs_start_x
if ((ringing)); then
  # The ringing plays its sound; the run's own sound server takes it.
  export TMPDIR="$XS_WORK"
  # shellcheck source=lib/pulse.sh
  source "$XS_ROOT/scripts/lib/pulse.sh"
  pulse_start || xs_fail "the sound server did not start"
  trap 'pulse_stop; xs_cleanup' EXIT
  xs_faketime_env FAKETIME="@2026-12-18 07:29:52"
fi
if ((dark)); then
  XS_APP_ENV+=(QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark)
fi
started=$SECONDS
xs_start_app
xs_wait_window 20

# Crop to the window manager's frame around the client window: the client's absolute
# position and size from xwininfo, widened by the frame extents that openbox publishes.
info=$(xwininfo -id "$XS_WINDOW")
field() { sed -n "s/^ *$1: *//p" <<<"$info"; }
X=$(field 'Absolute upper-left X')
Y=$(field 'Absolute upper-left Y')
WIDTH=$(field 'Width')
HEIGHT=$(field 'Height')
[[ -n "$X" && -n "$Y" && -n "$WIDTH" && -n "$HEIGHT" ]] || xs_fail "cannot read the window geometry"
extents=$(xprop -id "$XS_WINDOW" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
IFS=, read -r left right top bottom <<<"${extents:-0,0,0,0}"
crop_x=$((X - left))
crop_y=$((Y - top))
crop_w=$((WIDTH + left + right))
crop_h=$((HEIGHT + top + bottom))
((crop_x >= 0 && crop_y >= 0 && crop_w > 0 && crop_h > 0)) ||
  xs_fail "odd window geometry ${crop_w}x${crop_h}+${crop_x}+${crop_y}"

# One capture of the frame into the given file.
capture() {
  import -window root "$XS_WORK/screen.png"
  convert "$XS_WORK/screen.png" -crop "${crop_w}x${crop_h}+${crop_x}+${crop_y}" +repage "$1"
}

mkdir -p "$XS_ROOT/docs"
target=docs/$name.png
if ((ringing)); then
  xs_set_alarm "$XS_WINDOW"
  # The fake clock began at 07:29:52 as the clock started; the alarm rings at 07:30:00.
  while ((SECONDS - started < 10)); do sleep 0.2; done
  # The reminder blinks every 450 ms: of a few captures, the one with the most ink shows it.
  best='' best_mean=''
  for frame in 1 2 3 4 5; do
    capture "$XS_WORK/frame$frame.png"
    mean=$(convert "$XS_WORK/frame$frame.png" -colorspace Gray -format '%[fx:mean]' info:)
    if [[ -z "$best" ]] || awk -v a="$mean" -v b="$best_mean" 'BEGIN { exit !(a < b) }'; then
      best=$frame best_mean=$mean
    fi
    sleep 0.15
  done
  mv "$XS_WORK/frame$best.png" "$XS_ROOT/$target"
elif ((dark)); then
  # File > Set Alarm: the panel shows the hour, the minute and the AM/PM key.
  xdotool mousemove --window "$XS_WINDOW" "${XS_FILE_MENU[@]}" click 1
  sleep 0.3
  xdotool key --window "$XS_WINDOW" Down Return
  sleep 1
  capture "$XS_WORK/shot.png"
  mv "$XS_WORK/shot.png" "$XS_ROOT/$target"
else
  # The clock label redraws every 450 ms; give it two ticks so the time, not its design text,
  # shows.
  sleep 1
  capture "$XS_WORK/shot.png"
  mv "$XS_WORK/shot.png" "$XS_ROOT/$target"
fi
echo "$target: ${crop_w}x${crop_h} at ${crop_x},${crop_y} on $DISPLAY"
